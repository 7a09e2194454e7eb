#include "app/device/khid.h"

#include "platform/services.h"

#include <QDebug>

#include <cstdio>

#include "app/device/devicelog.h"

namespace KHID {

namespace {

// Enumeration messages go to standard output, not to the debug log.
void toStdout(const char *text)
{
    fputs(text, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

} // namespace

QString productStringToName(const QString &productString)
{
    QByteArray bytes;
    const int units = qMin(productString.size(), kProductStringUnits);
    for (int i = 0; i < units; ++i) {
        const ushort u = productString.at(i).unicode();
        if (u == 0)
            break;
        bytes.append(char(u & 0xFF));
    }
    return QString::fromUtf8(bytes);
}

void enumerateDevices(const EnumerateCallback &callback)
{
    platform::hid().enumerate([&](const platform::HidCollection &c, platform::HidDescribeFailure failure) {
        switch (failure) {
        case platform::HidDescribeFailure::Open:
            toStdout("error : CreateFile ");
            return true;
        case platform::HidDescribeFailure::Attributes:
            toStdout("error : HidD_GetAttributes ");
            return true;
        case platform::HidDescribeFailure::Descriptor:
            return true; // preparsed data rejected: skipped silently
        case platform::HidDescribeFailure::None:
            break;
        }
        KHidDetail detail;
        detail.vendorID = c.vendorId;
        detail.productID = c.productId;
        detail.versionNumber = c.versionNumber;
        detail.devicePath = c.path;
        detail.deviceName = productStringToName(c.productString);
        detail.capAbilities = c.caps;
        detail.capAbilitiesValue = c.featureValueCaps.mid(0, kMaxFeatureValueCaps);
        bool carryOn = true;
        callback(detail, carryOn);
        return carryOn;
    });
}

QStringList detailDumpLines(const KHidDetail &d)
{
    // Items of one line are separated by one space, as the debug stream does.
    auto hex = [](const char *label, quint32 v) { return QString::asprintf("%s0x%x", label, v); };
    auto item = [](const QString &label, quint32 v) { return label + QLatin1Char(' ') + QString::number(v); };
    const HIDP_CAPS &c = d.capAbilities;
    QStringList lines{
        QStringLiteral("----- base info -----"),
        QStringLiteral("DevicePath:  ") + d.devicePath,
        hex("VendorID: ", d.vendorID),
        hex("ProductID: ", d.productID),
        item(QStringLiteral("VersionNumber: "), d.versionNumber),
        QStringLiteral("DeviceName:  ") + d.deviceName,
        QStringLiteral("----- capAbilities -----"),
        hex("Usage: ", c.Usage),
        hex("UsagePage: ", c.UsagePage),
        item(QStringLiteral("InputReportByteLength"), c.InputReportByteLength),
        item(QStringLiteral("OutputReportByteLength"), c.OutputReportByteLength),
        item(QStringLiteral("FeatureReportByteLength"), c.FeatureReportByteLength),
        item(QStringLiteral("NumberLinkCollectionNodes"), c.NumberLinkCollectionNodes),
        item(QStringLiteral("NumberInputButtonCaps"), c.NumberInputButtonCaps),
        item(QStringLiteral("NumberInputValueCaps"), c.NumberInputValueCaps),
        item(QStringLiteral("NumberInputDataIndices"), c.NumberInputDataIndices),
        item(QStringLiteral("NumberOutputButtonCaps"), c.NumberOutputButtonCaps),
        item(QStringLiteral("NumberOutputValueCaps"), c.NumberOutputValueCaps),
        item(QStringLiteral("NumberOutputDataIndices"), c.NumberOutputDataIndices),
        item(QStringLiteral("NumberFeatureButtonCaps"), c.NumberFeatureButtonCaps),
        item(QStringLiteral("NumberFeatureValueCaps"), c.NumberFeatureValueCaps),
        item(QStringLiteral("NumberFeatureDataIndices"), c.NumberFeatureDataIndices),
        QStringLiteral("----- capAbilities Value ----- capAbilitiesValue count:  %1").arg(d.capAbilitiesValue.size()),
    };
    for (const HIDP_VALUE_CAPS &v : d.capAbilitiesValue)
        lines << item(QStringLiteral("ReportID: "), v.ReportID);
    lines << QString();
    return lines;
}

void dumpDetail(const KHidDetail &detail)
{
    for (const QString &line : detailDumpLines(detail))
        qCDebug(lcDevice).noquote() << line;
}

} // namespace KHID
