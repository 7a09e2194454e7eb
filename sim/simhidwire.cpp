#include "sim/simhidwire.h"

#include <sys/socket.h>

#include <cerrno>

namespace sim::hidwire {

namespace {

void writeCaps(QDataStream &s, const platform::HidCaps &c)
{
    s << c.Usage << c.UsagePage << c.InputReportByteLength << c.OutputReportByteLength << c.FeatureReportByteLength
      << c.NumberLinkCollectionNodes << c.NumberInputButtonCaps << c.NumberInputValueCaps << c.NumberInputDataIndices
      << c.NumberOutputButtonCaps << c.NumberOutputValueCaps << c.NumberOutputDataIndices << c.NumberFeatureButtonCaps
      << c.NumberFeatureValueCaps << c.NumberFeatureDataIndices;
}

void readCaps(QDataStream &s, platform::HidCaps &c)
{
    s >> c.Usage >> c.UsagePage >> c.InputReportByteLength >> c.OutputReportByteLength >> c.FeatureReportByteLength
        >> c.NumberLinkCollectionNodes >> c.NumberInputButtonCaps >> c.NumberInputValueCaps >> c.NumberInputDataIndices
        >> c.NumberOutputButtonCaps >> c.NumberOutputValueCaps >> c.NumberOutputDataIndices >> c.NumberFeatureButtonCaps
        >> c.NumberFeatureValueCaps >> c.NumberFeatureDataIndices;
}

// A collection has at most a few dozen value capabilities; this bounds what a
// bad count can make the reader allocate.
constexpr quint32 kMaxValueCaps = 1024;

bool sendAll(int fd, const char *data, qint64 length)
{
    while (length > 0) {
        const ssize_t n = ::send(fd, data, size_t(length), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= n;
    }
    return true;
}

bool receiveAll(int fd, char *data, qint64 length)
{
    while (length > 0) {
        const ssize_t n = ::recv(fd, data, size_t(length), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= n;
    }
    return true;
}

} // namespace

void writeCollection(QDataStream &s, const platform::HidCollection &c)
{
    s << c.path << c.vendorId << c.productId << c.versionNumber << c.productString;
    writeCaps(s, c.caps);
    s << quint32(c.featureValueCaps.size());
    for (const platform::HidValueCaps &v : c.featureValueCaps)
        s << v.UsagePage << v.ReportID << v.LinkCollection << v.BitSize << v.ReportCount << v.LogicalMin << v.LogicalMax
          << v.PhysicalMin << v.PhysicalMax << v.IsRange << v.UsageMin << v.UsageMax << v.DataIndexMin << v.DataIndexMax;
}

bool readCollection(QDataStream &s, platform::HidCollection *c)
{
    s >> c->path >> c->vendorId >> c->productId >> c->versionNumber >> c->productString;
    readCaps(s, c->caps);
    quint32 count = 0;
    s >> count;
    if (s.status() != QDataStream::Ok || count > kMaxValueCaps)
        return false;
    c->featureValueCaps.resize(int(count));
    for (platform::HidValueCaps &v : c->featureValueCaps)
        s >> v.UsagePage >> v.ReportID >> v.LinkCollection >> v.BitSize >> v.ReportCount >> v.LogicalMin >> v.LogicalMax
            >> v.PhysicalMin >> v.PhysicalMax >> v.IsRange >> v.UsageMin >> v.UsageMax >> v.DataIndexMin >> v.DataIndexMax;
    return s.status() == QDataStream::Ok;
}

bool sendFrame(int fd, const QByteArray &payload)
{
    const quint32 n = quint32(payload.size());
    const char header[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
    return sendAll(fd, header, 4) && sendAll(fd, payload.constData(), payload.size());
}

bool sendFrameNow(int fd, const QByteArray &payload)
{
    const quint32 n = quint32(payload.size());
    QByteArray frame;
    frame.reserve(int(n) + 4);
    frame.append(char(n & 0xFF)).append(char((n >> 8) & 0xFF)).append(char((n >> 16) & 0xFF)).append(char(n >> 24));
    frame.append(payload);
    return ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(frame.size());
}

bool receiveFrame(int fd, QByteArray *payload, quint32 maxLength)
{
    unsigned char header[4];
    if (!receiveAll(fd, reinterpret_cast<char *>(header), 4))
        return false;
    const quint32 n = quint32(header[0]) | quint32(header[1]) << 8 | quint32(header[2]) << 16 | quint32(header[3]) << 24;
    if (n > maxLength)
        return false;
    payload->resize(int(n));
    return receiveAll(fd, payload->data(), n);
}

} // namespace sim::hidwire
