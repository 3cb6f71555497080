// SystemLocale: setlocale from the environment, category by category when the whole fails.
#include "common/SystemLocale.h"

#include "common/CurrencyFormat.h"

#include <clocale>

namespace tollmark {

void takeSystemLocale()
{
    if (!std::setlocale(LC_ALL, "")) {
        for (int category : {LC_CTYPE, LC_COLLATE, LC_MONETARY, LC_TIME, LC_MESSAGES})
            std::setlocale(category, "");
    }
    std::setlocale(LC_NUMERIC, "C");
    (void)CurrencyFormat::system();
}

} // namespace tollmark
