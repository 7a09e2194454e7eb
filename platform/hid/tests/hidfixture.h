#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A report-descriptor fixture of tests/data (see its README): "# " comment
// lines, then the bytes as hex separated by spaces. Empty when the file is
// missing. HID_TEST_DATA comes with zb310a::platform_hid_fixtures.
inline QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(HID_TEST_DATA "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray hex;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.startsWith('#'))
            hex += line;
    return QByteArray::fromHex(hex.replace(' ', ""));
}
