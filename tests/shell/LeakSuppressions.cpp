// Every widget test program links this. Qt's font database keeps fontconfig's patterns for the
// whole process and never calls FcFini; libdbus keeps its connection data likewise. Neither is a
// leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
