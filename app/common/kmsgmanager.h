#pragma once

#include <QObject>

// Carries messages from back-end objects (on any thread) to the user interface.
class KMsgManager : public QObject
{
    Q_OBJECT

public:
    static KMsgManager *instance();

signals:
    // Hooking the receiver's filter driver failed on a system that needs the
    // driver repaired; the interface answers with its repair dialog.
    void sigWin7DriverFixDialog();

private:
    KMsgManager() = default;
};
