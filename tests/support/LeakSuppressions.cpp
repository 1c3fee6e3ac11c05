// Leak checking in sanitizer builds: fontconfig keeps its caches for the life of
// the process, which LeakSanitizer reports as leaks of every test that draws text.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
