/*
 * Ends the program when an exception gets past an event handler or when the runtime calls
 * terminate. Events that Qt delivers through the application object pass notify, whose catch
 * clauses hand over to one routine: beep, message box, BeforeEnd, immediate exit. Control does not
 * return to the event loop from there.
 */
#include "shell/app/TGuardedApplication.h"

#include <cstdlib>
#include <exception>

#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "resources/Version.h"

namespace {

constexpr const char* UncaughtCaption = "Uncaught Exception";

[[noreturn]] void EndAfterException(std::string_view text, const std::function<void()>& beforeEnd)
{
    Desktop().Beep(MB_ICONSTOP);
    Desktop().MessageBox(text, UncaughtCaption, MB_OK | MB_ICONSTOP);
    if (beforeEnd)
        beforeEnd();
    // End at once: nothing unwinds through state an escaped exception left half changed. The
    // copy stays either way, since only a clean close removes it.
    std::_Exit(EXIT_FAILURE);
}

} // namespace

TGuardedApplication::TGuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Vel"));
    setApplicationVersion(QStringLiteral(VEL_PRODUCT_VERSION));
    setOrganizationName(QStringLiteral("Kestrel"));
    setDesktopFileName(QStringLiteral("vel"));
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // The message is only viewed, not copied; it stays valid while the box is open because
        // this handler still holds the exception.
        EndAfterException(error.what(), BeforeEnd);
    } catch (...) {
        EndAfterException("Unknown Exception!", BeforeEnd);
    }
}

// BeforeEnd is not run on this path, so no recovery copy is made here.
void FatalTerminate()
{
    Desktop().Beep(MB_ICONSTOP);
    Desktop().MessageBox("Unexpected Exception detected!", "FATAL ERROR", MB_OK | MB_ICONSTOP);
    std::abort();
}
