// Under LeakSanitizer: fontconfig keeps a few bytes of its cache for the life of the process
// once Qt measures text; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
