#pragma once

#include <QString>

namespace platform {

// Outcome of a desktop operation that a desktop may lack (a magnifier, a
// screen locker, gamma ramps, a window manager...).
//
// NotAvailable means that nothing on the running desktop offers the
// operation (detail says what it needs); Failed means that the mechanism is
// there but refused or broke (detail says why).
struct ActionResult
{
    enum Status { Done, NotAvailable, Failed };

    Status status = Failed;
    QString detail;

    static ActionResult done() { return {Done, QString()}; }
    static ActionResult notAvailable(const QString &needs) { return {NotAvailable, needs}; }
    static ActionResult failed(const QString &why) { return {Failed, why}; }

    bool ok() const { return status == Done; }
};

} // namespace platform
