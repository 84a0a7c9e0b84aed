// The other Vels of this user on the session bus: which of them has a given file open, and
// asking one to bring its window forward. Each running Vel serves org.kestrel.Vel.Notes on
// /Vel under the usual name or its own "._<pid>" name.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <string>

// The bus name of another Vel whose open document is the file at path; empty when none is.
QString OtherVelHolding(QDBusConnection bus, const std::string& path);
// Whether another Vel's open document (an untitled one too) would write its autosave copy to
// copy: that copy is no run's leftover.
bool OtherVelMayWrite(QDBusConnection bus, const std::string& copy);
// Asks the Vel under name to raise its window; false when it did not answer.
bool PresentOtherVel(QDBusConnection bus, const QString& name);
