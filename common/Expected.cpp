// Expected: what stops the program when a failure's value is taken.
#include "common/Expected.h"

#include <cstdio>
#include <cstdlib>

namespace tollmark {

void valueOfAFailure(const std::string &message)
{
    std::fprintf(stderr, "tollmark: the value of a failure was taken: %s\n", message.c_str());
    std::abort();
}

} // namespace tollmark
