#pragma once

#include "platform/hid/hid.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Platform records of the HID service, under the names the device code uses.
using HIDP_CAPS = platform::HidCaps;
using HIDP_VALUE_CAPS = platform::HidValueCaps;

// One HID top-level collection (copied freely).
struct KHidDetail
{
    quint16 vendorID = 0;
    quint16 productID = 0;
    quint16 versionNumber = 0;
    QString devicePath;
    QString deviceName;
    HIDP_CAPS capAbilities;
    QVector<HIDP_VALUE_CAPS> capAbilitiesValue; // feature value caps, at most ten
};

namespace KHID {

// Feature value capabilities kept per collection (the size of the buffer the
// platform fills).
constexpr int kMaxFeatureValueCaps = 10;
// The product string is read into 64 UTF-16 units.
constexpr int kProductStringUnits = 64;

using EnumerateCallback = std::function<void(KHidDetail detail, bool &carryOn)>;

// Walks every present HID collection and calls callback once per collection
// that could be described; the callback clears carryOn to end the walk.
void enumerateDevices(const EnumerateCallback &callback);

// deviceName from the product string: the low byte of each UTF-16 unit up to
// the first zero unit, read as UTF-8 (plain ASCII passes unchanged, anything
// else comes out mangled).
QString productStringToName(const QString &productString);

// The lines of the detail dump, in order, as they go to the debug log.
QStringList detailDumpLines(const KHidDetail &detail);
// Writes the detail dump to the debug log.
void dumpDetail(const KHidDetail &detail);

} // namespace KHID
