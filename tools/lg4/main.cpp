// lg4: prints and checks log book files from the command line.
#include "common/SystemLocale.h"
#include "tools/lg4/Lg4.h"

#include <iostream>

int main(int argc, char **argv)
{
    tollmark::takeSystemLocale();
    // Standard output in a buffer of its own, large pieces (an export's) written as they are.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return tollmark::runLg4(args, tollmark::lg4PlacesOfThisProcess(), std::cout, std::cerr);
}
