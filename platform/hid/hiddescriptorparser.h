#pragma once

#include "platform/hid/hid.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace platform {

// One top-level collection as the report descriptor defines it.
struct HidTopCollection
{
    HidCaps caps;
    QVector<HidValueCaps> featureValueCaps;
    // Report IDs this collection uses per kind (0 alone when the device does
    // not number its reports). Reads of an interface are filtered by these.
    QVector<quint8> inputReportIds;
    QVector<quint8> outputReportIds;
    QVector<quint8> featureReportIds;
};

struct HidDescriptorInfo
{
    bool ok = false;
    QString error;            // why parsing failed, for the log
    bool numbered = false;    // the descriptor declares report IDs
    QVector<HidTopCollection> collections;
};

// Parses a HID report descriptor (HID 1.11, section 6.2.2) into one record per
// top-level collection, the way Windows' HID parser reports them: usage page
// and usage of the collection, report byte lengths per kind (largest report of
// that kind in the collection, plus the report-ID byte, which Windows counts
// also for unnumbered reports), link-collection, button and value counts and
// the value capabilities of the feature reports.
class HidDescriptorParser
{
public:
    // Longest descriptor accepted; the kernel's limit (HID_MAX_DESCRIPTOR_SIZE).
    static constexpr int kMaxDescriptorSize = 4096;

    static HidDescriptorInfo parse(const QByteArray &descriptor);
};

} // namespace platform
