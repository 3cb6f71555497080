// LeakSuppressions: reports about system libraries that a sanitizer build ignores in a test
// program (SanitizerSuppressions.h says which and why). The hooks are read only when the program
// is built with the address sanitizer.
#include "platform/testing/SanitizerSuppressions.h"

extern "C" const char *__lsan_default_suppressions();
extern "C" const char *__lsan_default_suppressions()
{
    return tollmark::SystemLeakSuppressions;
}

// A program whose error output a test reads (the client's one line) says nothing of them either.
extern "C" const char *__lsan_default_options();
extern "C" const char *__lsan_default_options()
{
    return "print_suppressions=0";
}

extern "C" const char *__asan_default_suppressions();
extern "C" const char *__asan_default_suppressions()
{
    return tollmark::SystemAddressSuppressions;
}
