#include "driver/linux/systemsink.h"

#include "platform/receiver/receiverprotocol.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

UinputSink *UinputSink::create(const std::string &uinputPath, std::string *error)
{
    const int fd = ::open(uinputPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = uinputPath + ": " + std::strerror(errno);
        return nullptr;
    }
    bool ok = ::ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ::ioctl(fd, UI_SET_EVBIT, EV_REL) == 0 &&
              ::ioctl(fd, UI_SET_EVBIT, EV_SYN) == 0;
    for (uint16_t key : ReportTranslator::keyCodes())
        ok = ok && ::ioctl(fd, UI_SET_KEYBIT, key) == 0;
    for (int rel : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL})
        ok = ok && ::ioctl(fd, UI_SET_RELBIT, rel) == 0;

    uinput_setup setup;
    std::memset(&setup, 0, sizeof setup);
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = platform::receiver::kVendorId;
    setup.id.product = platform::receiver::kProductId;
    std::strncpy(setup.name, "ZB310A receiver (filtered)", UINPUT_MAX_NAME_SIZE - 1);
    ok = ok && ::ioctl(fd, UI_DEV_SETUP, &setup) == 0 && ::ioctl(fd, UI_DEV_CREATE) == 0;
    if (!ok) {
        *error = uinputPath + ": cannot create the virtual device: " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return new UinputSink(fd);
}

UinputSink::~UinputSink()
{
    ::ioctl(m_fd, UI_DEV_DESTROY);
    ::close(m_fd);
}

void UinputSink::deliver(ReportKind kind, const uint8_t *report, size_t length)
{
    const std::vector<ReportTranslator::Event> events = m_translator.translate(kind, report, length);
    if (events.empty())
        return;
    std::vector<input_event> out(events.size());
    std::memset(out.data(), 0, out.size() * sizeof(input_event));
    for (size_t i = 0; i < events.size(); ++i) {
        out[i].type = events[i].type;
        out[i].code = events[i].code;
        out[i].value = events[i].value;
    }
    // A full uinput queue drops this report, as a stalled device would.
    (void)!::write(m_fd, out.data(), out.size() * sizeof(input_event));
}

InputGrabber::~InputGrabber()
{
    for (const Node &n : m_nodes) {
        ::ioctl(n.fd, EVIOCGRAB, 0);
        ::close(n.fd);
    }
}

bool InputGrabber::isGrabbed(const std::string &path) const
{
    for (const Node &n : m_nodes) {
        if (n.path == path)
            return true;
    }
    return false;
}

std::vector<int> InputGrabber::fds() const
{
    std::vector<int> out;
    for (const Node &n : m_nodes)
        out.push_back(n.fd);
    return out;
}

bool InputGrabber::grab(const std::string &path, std::string *error)
{
    if (m_nodes.size() == kMaxNodes) {
        *error = path + ": too many event nodes";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (::ioctl(fd, EVIOCGRAB, 1) != 0) {
        *error = path + ": cannot grab: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_nodes.push_back({fd, path});
    return true;
}

bool InputGrabber::drain(int fd)
{
    input_event events[64];
    ssize_t n;
    while ((n = ::read(fd, events, sizeof events)) > 0) {
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    // Unplugged (ENODEV) or closed: a node that stays in the poll set would
    // report an error for ever.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].fd == fd) {
            ::close(fd);
            m_nodes.erase(m_nodes.begin() + long(i));
            break;
        }
    }
    return false;
}
