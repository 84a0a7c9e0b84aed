// The session every widget test program makes for itself, so that a plain ctest runs them as
// scripts/test does: Qt's offscreen platform, set before any test file's static application
// object is made (a constructor of higher priority than the static objects of C++).
#include <cstdlib>

namespace {

__attribute__((constructor(101))) void UseOffscreenPlatform()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace
