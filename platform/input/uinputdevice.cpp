#include "platform/input/uinputdevice.h"

#include <QFile>
#include <QThread>

#include <linux/uinput.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

const char *const UinputDevice::kName = "ZB310A synthesised input";

namespace {

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

} // namespace

UinputDevice::~UinputDevice()
{
    if (m_fd < 0)
        return;
    if (m_created)
        ioctl(m_fd, UI_DEV_DESTROY);
    ::close(m_fd);
}

bool UinputDevice::create(const QString &uinputPath, QString *error)
{
    const int fd = ::open(QFile::encodeName(uinputPath).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = systemError("cannot open the uinput device");
        return false;
    }
    bool ok = ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd, UI_SET_EVBIT, EV_REL) == 0
        && ioctl(fd, UI_SET_EVBIT, EV_SYN) == 0;
    for (int code : UinputEncoder::keyCodes())
        ok = ok && ioctl(fd, UI_SET_KEYBIT, code) == 0;
    for (int axis : UinputEncoder::relativeAxes())
        ok = ok && ioctl(fd, UI_SET_RELBIT, axis) == 0;
    uinput_setup setup;
    memset(&setup, 0, sizeof setup);
    setup.id.bustype = BUS_VIRTUAL;
    strncpy(setup.name, kName, UINPUT_MAX_NAME_SIZE - 1);
    ok = ok && ioctl(fd, UI_DEV_SETUP, &setup) == 0 && ioctl(fd, UI_DEV_CREATE) == 0;
    if (!ok) {
        *error = systemError("cannot create the virtual input device");
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_created = true;
    // The display server opens a new device when udev announces it; events
    // written before that are lost, so the first send waits for it once.
    QThread::msleep(200);
    return true;
}

void UinputDevice::adopt(int fd)
{
    m_fd = fd;
    m_created = false;
}

bool UinputDevice::write(const std::vector<DeviceEvent> &events, QString *error)
{
    std::vector<input_event> records(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        memset(&records[i], 0, sizeof records[i]);
        records[i].type = events[i].type;
        records[i].code = events[i].code;
        records[i].value = events[i].value;
    }
    const char *data = reinterpret_cast<const char *>(records.data());
    size_t left = records.size() * sizeof(input_event);
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = systemError("cannot write to the virtual input device");
            return false;
        }
        data += n;
        left -= size_t(n);
    }
    return true;
}

} // namespace platform
