#include "driver/linux/systemsink.h"

#include "platform/receiver/receiverprotocol.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

namespace {

const char *kindName(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Mouse: return "mouse";
    case ReportKind::Consumer: return "consumer";
    case ReportKind::System: return "system";
    case ReportKind::Other: break;
    }
    return "other";
}

std::string eventName(uint16_t type, uint16_t code)
{
    static const struct { uint16_t type, code; const char *name; } kNames[] = {
        {EV_KEY, BTN_LEFT, "BTN_LEFT"}, {EV_KEY, BTN_RIGHT, "BTN_RIGHT"}, {EV_KEY, BTN_MIDDLE, "BTN_MIDDLE"},
        {EV_KEY, BTN_SIDE, "BTN_SIDE"}, {EV_KEY, BTN_EXTRA, "BTN_EXTRA"}, {EV_KEY, KEY_PLAYPAUSE, "KEY_PLAYPAUSE"},
        {EV_KEY, KEY_CONFIG, "KEY_CONFIG"}, {EV_KEY, KEY_STOPCD, "KEY_STOPCD"}, {EV_KEY, KEY_NEXTSONG, "KEY_NEXTSONG"},
        {EV_KEY, KEY_PREVIOUSSONG, "KEY_PREVIOUSSONG"}, {EV_KEY, KEY_VOLUMEUP, "KEY_VOLUMEUP"},
        {EV_KEY, KEY_VOLUMEDOWN, "KEY_VOLUMEDOWN"}, {EV_KEY, KEY_MAIL, "KEY_MAIL"}, {EV_KEY, KEY_FILE, "KEY_FILE"},
        {EV_KEY, KEY_CALC, "KEY_CALC"}, {EV_KEY, KEY_MUTE, "KEY_MUTE"}, {EV_KEY, KEY_SEARCH, "KEY_SEARCH"},
        {EV_KEY, KEY_HOMEPAGE, "KEY_HOMEPAGE"}, {EV_KEY, KEY_BACK, "KEY_BACK"}, {EV_KEY, KEY_FORWARD, "KEY_FORWARD"},
        {EV_KEY, KEY_STOP, "KEY_STOP"}, {EV_KEY, KEY_REFRESH, "KEY_REFRESH"}, {EV_KEY, KEY_BOOKMARKS, "KEY_BOOKMARKS"},
        {EV_KEY, KEY_PROG3, "KEY_PROG3"}, {EV_KEY, KEY_POWER, "KEY_POWER"}, {EV_KEY, KEY_SLEEP, "KEY_SLEEP"},
        {EV_KEY, KEY_WAKEUP, "KEY_WAKEUP"}, {EV_REL, REL_X, "REL_X"}, {EV_REL, REL_Y, "REL_Y"},
        {EV_REL, REL_WHEEL, "REL_WHEEL"}, {EV_REL, REL_HWHEEL, "REL_HWHEEL"},
    };
    for (const auto &n : kNames) {
        if (n.type == type && n.code == code)
            return n.name;
    }
    return "EV" + std::to_string(type) + ":" + std::to_string(code);
}

} // namespace

ReportLogSink::ReportLogSink(std::string path, bool fifo, int fd, std::unique_ptr<SystemSink> next)
    : m_path(std::move(path)), m_fifo(fifo), m_fd(fd), m_next(std::move(next))
{
}

ReportLogSink::~ReportLogSink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ReportLogSink *ReportLogSink::create(const std::string &path, unsigned owner, std::unique_ptr<SystemSink> next,
                                     std::string *error)
{
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        // Opened now when a reader is there, else at the first report that finds one.
        const int fd = ::open(path.c_str(), flags);
        if (fd < 0 && errno != ENXIO) {
            *error = path + ": " + std::strerror(errno);
            return nullptr;
        }
        return new ReportLogSink(path, true, fd, std::move(next));
    }
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
        // The served user may read what their mouse did, nobody else.
        if (fd >= 0 && ::fchown(fd, owner, uid_t(-1)) != 0 && ::getuid() == 0) {
            *error = path + ": cannot hand the file to user " + std::to_string(owner) + ": " + std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
    }
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = path + ": neither a regular file nor a FIFO";
        ::close(fd);
        return nullptr;
    }
    return new ReportLogSink(path, false, fd, std::move(next));
}

std::string ReportLogSink::describe(ReportKind kind, const uint8_t *report, size_t length,
                                    const std::vector<ReportTranslator::Event> &events)
{
    // The receiver's reports are a few bytes; a long one is cut so that every
    // line fits a FIFO write whole.
    constexpr size_t kShownBytes = 64;
    std::string line = kindName(kind);
    char hex[4];
    for (size_t i = 0; i < length && i < kShownBytes; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", report[i]);
        line += hex;
    }
    if (length > kShownBytes)
        line += " ... (" + std::to_string(length) + " bytes)";
    line += ":";
    bool any = false;
    for (const ReportTranslator::Event &e : events) {
        if (e.type == EV_SYN)
            continue;
        line += any ? ", " : " ";
        line += eventName(e.type, e.code) + " " + std::to_string(e.value);
        any = true;
    }
    if (!any)
        line += " -";
    return line;
}

void ReportLogSink::deliver(ReportKind kind, const uint8_t *report, size_t length)
{
    write(describe(kind, report, length, m_translator.translate(kind, report, length)) + "\n");
    if (m_next)
        m_next->deliver(kind, report, length);
}

void ReportLogSink::write(const std::string &line)
{
    if (m_fd < 0 && m_fifo)
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0)
        return; // no reader on the FIFO: the line is not kept
    // Lines are far shorter than PIPE_BUF, so a FIFO takes each whole or not
    // at all. SIGPIPE is ignored by the service.
    const ssize_t n = ::write(m_fd, line.data(), line.size());
    if (n < 0 && errno == EPIPE && m_fifo) {
        ::close(m_fd); // the reader left; the next one is picked up later
        m_fd = -1;
    }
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
