// LeakSuppressions: leaks of system libraries that the leak checker of a sanitizer build ignores.
//
// Fontconfig keeps a cache for the life of the process and never frees it; it is not ours to fix.
// The hook is read only when the program is built with the address sanitizer.
extern "C" const char *__lsan_default_suppressions();
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
