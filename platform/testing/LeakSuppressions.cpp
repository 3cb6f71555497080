// LeakSuppressions: reports about system libraries that a sanitizer build ignores.
//
// Fontconfig keeps a cache for the life of the process and never frees it, and libdbus, which Qt
// asks for a session bus on an X display, keeps a buffer of its own; neither is ours to fix.
// libxkbcommon-x11, which Qt uses on an X display, copies atom names with strndup from replies
// that hold no terminating zero; strndup reads no further than it is told, but the address
// checker with strict_string_checks measures the whole string and reports a read past the end.
// The hooks are read only when the program is built with the address sanitizer.
extern "C" const char *__lsan_default_suppressions();
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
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
    return "interceptor_via_lib:libxkbcommon-x11.so\n";
}
