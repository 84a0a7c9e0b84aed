// Qt's font database keeps fontconfig's patterns for the life of the process and never calls
// FcFini, so the leak checker sees them at exit; they are no leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
