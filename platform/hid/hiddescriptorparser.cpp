#include "platform/hid/hiddescriptorparser.h"

#include <QMap>
#include <QSet>
#include <QStack>

namespace platform {

namespace {

// Item tags (HID 1.11, 6.2.2.4 to 6.2.2.8), as the prefix byte with the size bits cleared.
enum : quint8 {
    kInput = 0x80, kOutput = 0x90, kFeature = 0xB0, kCollection = 0xA0, kEndCollection = 0xC0,
    kUsagePage = 0x04, kLogicalMin = 0x14, kLogicalMax = 0x24, kPhysicalMin = 0x34,
    kPhysicalMax = 0x44, kReportSize = 0x74, kReportId = 0x84, kReportCount = 0x94,
    kPush = 0xA4, kPop = 0xB4,
    kUsage = 0x08, kUsageMin = 0x18, kUsageMax = 0x28,
    kLongItem = 0xFE,
};

enum Kind { KindInput = 0, KindOutput = 1, KindFeature = 2 };

struct Globals
{
    quint16 usagePage = 0;
    qint32 logicalMin = 0, logicalMax = 0, physicalMin = 0, physicalMax = 0;
    quint32 reportSize = 0, reportCount = 0;
    quint8 reportId = 0;
};

struct Locals
{
    QVector<quint32> usages; // extended: page << 16 | usage
    bool hasMin = false, hasMax = false;
    quint32 usageMin = 0, usageMax = 0;
    void clear() { *this = Locals(); }
};

struct Building
{
    HidTopCollection out;
    QSet<quint8> ids[3];
    int nodes = 0;
    quint16 dataIndex[3] = {0, 0, 0};
};

quint32 unsignedData(const quint8 *p, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v |= quint32(p[i]) << (8 * i);
    return v;
}

qint32 signedData(const quint8 *p, int size)
{
    const quint32 v = unsignedData(p, size);
    switch (size) {
    case 1: return qint8(v);
    case 2: return qint16(v);
    default: return qint32(v);
    }
}

quint32 extend(quint32 usage, int size, quint16 page)
{
    return size == 4 ? usage : (quint32(page) << 16 | (usage & 0xFFFF));
}

HidDescriptorInfo fail(const QString &why)
{
    HidDescriptorInfo info;
    info.error = why;
    return info;
}

} // namespace

HidDescriptorInfo HidDescriptorParser::parse(const QByteArray &descriptor)
{
    if (descriptor.isEmpty())
        return fail(QStringLiteral("empty descriptor"));
    if (descriptor.size() > kMaxDescriptorSize)
        return fail(QStringLiteral("descriptor longer than %1 bytes").arg(kMaxDescriptorSize));

    const auto *p = reinterpret_cast<const quint8 *>(descriptor.constData());
    const int n = descriptor.size();

    Globals g;
    QStack<Globals> pushed;
    Locals l;
    QVector<Building> tops;
    QStack<int> nodeStack; // link-collection index of each open collection
    // Bits per (kind, report ID) over the whole device: a report may be built up
    // from items of several collections only in broken descriptors, but then
    // every collection that uses it still sees its whole length.
    QMap<quint8, quint64> bits[3];
    bool numbered = false;

    for (int pos = 0; pos < n;) {
        const quint8 prefix = p[pos];
        if (prefix == kLongItem) {
            if (pos + 1 >= n)
                return fail(QStringLiteral("long item cut off at byte %1").arg(pos));
            const int len = p[pos + 1];
            pos += 3 + len;
            if (pos > n)
                return fail(QStringLiteral("long item cut off"));
            continue;
        }
        const int size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (pos + 1 + size > n)
            return fail(QStringLiteral("item cut off at byte %1").arg(pos));
        const quint8 tag = prefix & 0xFC;
        const quint8 *data = p + pos + 1;
        const quint32 u = unsignedData(data, size);
        pos += 1 + size;

        switch (tag) {
        case kUsagePage: g.usagePage = quint16(u); break;
        case kLogicalMin: g.logicalMin = signedData(data, size); break;
        case kLogicalMax: g.logicalMax = signedData(data, size); break;
        case kPhysicalMin: g.physicalMin = signedData(data, size); break;
        case kPhysicalMax: g.physicalMax = signedData(data, size); break;
        case kReportSize: g.reportSize = u; break;
        case kReportCount: g.reportCount = u; break;
        case kReportId:
            if (u == 0 || u > 0xFF)
                return fail(QStringLiteral("invalid report ID %1").arg(u));
            g.reportId = quint8(u);
            numbered = true;
            break;
        case kPush: pushed.push(g); break;
        case kPop:
            if (pushed.isEmpty())
                return fail(QStringLiteral("Pop without Push"));
            g = pushed.pop();
            break;
        case kUsage: l.usages.append(extend(u, size, g.usagePage)); break;
        case kUsageMin: l.hasMin = true; l.usageMin = extend(u, size, g.usagePage); break;
        case kUsageMax: l.hasMax = true; l.usageMax = extend(u, size, g.usagePage); break;
        case kCollection: {
            if (nodeStack.isEmpty()) {
                Building b;
                const quint32 usage = !l.usages.isEmpty() ? l.usages.first()
                                      : l.hasMin          ? l.usageMin
                                                          : (quint32(g.usagePage) << 16);
                b.out.caps.UsagePage = quint16(usage >> 16);
                b.out.caps.Usage = quint16(usage & 0xFFFF);
                tops.append(b);
            }
            Building &top = tops.last();
            nodeStack.push(top.nodes++);
            l.clear();
            break;
        }
        case kEndCollection:
            if (nodeStack.isEmpty())
                return fail(QStringLiteral("End Collection without Collection"));
            nodeStack.pop();
            l.clear();
            break;
        case kInput:
        case kOutput:
        case kFeature: {
            if (nodeStack.isEmpty())
                return fail(QStringLiteral("main item outside any collection"));
            const Kind kind = tag == kInput ? KindInput : tag == kOutput ? KindOutput : KindFeature;
            Building &top = tops.last();
            const quint64 itemBits = quint64(g.reportSize) * g.reportCount;
            bits[kind][g.reportId] += itemBits;
            top.ids[kind].insert(g.reportId);

            const bool constant = u & 0x01;
            const bool variable = u & 0x02;
            if (!constant && itemBits > 0) {
                const bool range = l.hasMin && l.hasMax;
                const bool button = g.reportSize == 1 || !variable;
                quint16 *buttonCaps[] = {&top.out.caps.NumberInputButtonCaps, &top.out.caps.NumberOutputButtonCaps,
                                         &top.out.caps.NumberFeatureButtonCaps};
                quint16 *valueCaps[] = {&top.out.caps.NumberInputValueCaps, &top.out.caps.NumberOutputValueCaps,
                                        &top.out.caps.NumberFeatureValueCaps};
                // One capability per usage range and per listed usage; a
                // value list shorter than the report count lets its last
                // usage cover the remaining fields.
                QVector<HidValueCaps> caps;
                if (range) {
                    HidValueCaps c;
                    c.IsRange = true;
                    c.UsagePage = quint16(l.usageMin >> 16);
                    c.UsageMin = quint16(l.usageMin);
                    c.UsageMax = quint16(l.usageMax);
                    c.ReportCount = quint16(g.reportCount);
                    caps.append(c);
                }
                const int listed = button ? l.usages.size() : qMin<int>(l.usages.size(), int(g.reportCount));
                for (int i = 0; i < listed; ++i) {
                    HidValueCaps c;
                    c.UsagePage = quint16(l.usages[i] >> 16);
                    c.UsageMin = c.UsageMax = quint16(l.usages[i]);
                    c.ReportCount = 1;
                    if (!button && i == listed - 1 && !range)
                        c.ReportCount = quint16(g.reportCount - quint32(listed) + 1);
                    caps.append(c);
                }
                if (caps.isEmpty()) {
                    HidValueCaps c;
                    c.UsagePage = g.usagePage;
                    c.ReportCount = quint16(g.reportCount);
                    caps.append(c);
                }
                for (HidValueCaps &c : caps) {
                    const int indices = c.IsRange ? (button ? int(c.UsageMax) - int(c.UsageMin) + 1 : 1) : 1;
                    c.ReportID = g.reportId;
                    c.LinkCollection = quint16(nodeStack.top());
                    c.BitSize = quint16(g.reportSize);
                    c.LogicalMin = g.logicalMin;
                    c.LogicalMax = g.logicalMax;
                    c.PhysicalMin = g.physicalMin;
                    c.PhysicalMax = g.physicalMax;
                    c.DataIndexMin = top.dataIndex[kind];
                    top.dataIndex[kind] = quint16(top.dataIndex[kind] + qMax(indices, 1));
                    c.DataIndexMax = quint16(top.dataIndex[kind] - 1);
                    if (button) {
                        ++*buttonCaps[kind];
                    } else {
                        ++*valueCaps[kind];
                        if (kind == KindFeature)
                            top.out.featureValueCaps.append(c);
                    }
                }
            }
            l.clear();
            break;
        }
        default:
            // Units, designators, strings and delimiters change nothing the
            // records carry.
            break;
        }
    }

    if (!nodeStack.isEmpty())
        return fail(QStringLiteral("Collection not closed"));
    if (tops.isEmpty())
        return fail(QStringLiteral("no top-level collection"));

    HidDescriptorInfo info;
    info.numbered = numbered;
    for (Building &b : tops) {
        quint16 *lengths[] = {&b.out.caps.InputReportByteLength, &b.out.caps.OutputReportByteLength,
                              &b.out.caps.FeatureReportByteLength};
        QVector<quint8> *idLists[] = {&b.out.inputReportIds, &b.out.outputReportIds, &b.out.featureReportIds};
        quint16 *indices[] = {&b.out.caps.NumberInputDataIndices, &b.out.caps.NumberOutputDataIndices,
                              &b.out.caps.NumberFeatureDataIndices};
        for (int k = 0; k < 3; ++k) {
            quint64 longest = 0;
            for (quint8 id : qAsConst(b.ids[k]))
                longest = qMax(longest, bits[k].value(id));
            QVector<quint8> ids(b.ids[k].begin(), b.ids[k].end());
            std::sort(ids.begin(), ids.end());
            *idLists[k] = ids;
            if (!ids.isEmpty()) {
                const quint64 bytes = (longest + 7) / 8 + 1; // + report-ID byte
                // Windows keeps report lengths in 16 bits.
                if (bytes > 0xFFFF)
                    return fail(QStringLiteral("report longer than 65535 bytes"));
                *lengths[k] = quint16(bytes);
            }
            *indices[k] = b.dataIndex[k];
        }
        b.out.caps.NumberLinkCollectionNodes = quint16(b.nodes);
        info.collections.append(b.out);
    }
    info.ok = true;
    return info;
}

} // namespace platform
