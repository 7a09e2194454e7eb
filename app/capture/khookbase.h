#pragma once

#include <QObject>

// Common base of the capture back ends (receiver and Bluetooth): starts and
// stops capturing, takes the button and media masks, and reports each
// captured value.
class KHookBase : public QObject
{
    Q_OBJECT

public:
    explicit KHookBase(QObject *parent = nullptr);
    ~KHookBase() override;

    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual bool setButtonMask(const quint32 &mask) = 0;
    virtual bool setMediaMask(const quint32 &mask) = 0;

signals:
    // One captured value (encoding in vlusbioctl.h), on the main thread.
    void sigKeyDown(ulong key);
};
