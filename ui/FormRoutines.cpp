// FormRoutines: CenterForm and SelectAllText applied to Qt windows and text boxes.
#include "ui/FormRoutines.h"

#include "common/FormPlacement.h"
#include "platform/Screen.h"
#include "ui/Form.h"

#include <QLineEdit>
#include <algorithm>
#include <limits>

namespace tollmark {

void CenterForm(Form &form, Screen &screen)
{
    const TwipsPoint p = centeredFormPosition(screen.WidthTwips(), screen.HeightTwips(),
                                              form.widthTwips(), form.heightTwips());
    constexpr long long lo = std::numeric_limits<int>::min() / 2;
    constexpr long long hi = std::numeric_limits<int>::max() / 2;
    form.moveTwips(static_cast<int>(std::clamp(p.left, lo, hi)),
                   static_cast<int>(std::clamp(p.top, lo, hi)));
}

void SelectAllText(QLineEdit &textBox)
{
    const TextSelection s =
        clampedSelection(static_cast<int>(textBox.text().size()), SelectAllStart, SelectAllLength);
    textBox.setSelection(s.start, s.length);
}

} // namespace tollmark
