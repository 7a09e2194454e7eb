#include "platform/shell/desktopentry.h"

#include <QFile>

namespace platform::desktopentry {

QString escapeString(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default:
            out += c;
            out += next;
        }
    }
    return out;
}

QString execValue(const QString &program)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted);
}

QStringList parseExec(const QString &value)
{
    const QString line = unescapeString(value);
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool haveArgument = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes) {
            if (c == QLatin1Char('\\')) {
                if (i + 1 == line.size())
                    return {};
                current += line[++i];
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('%')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('%'))
                    ++i;
                current += c;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ')) {
            if (haveArgument)
                arguments << current;
            current.clear();
            haveArgument = false;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            haveArgument = true;
        } else if (c == QLatin1Char('%')) {
            if (i + 1 < line.size() && line[i + 1] == QLatin1Char('%')) {
                current += c;
                ++i;
                haveArgument = true;
            } else {
                ++i; // a field code (%f, %u...): no argument here
            }
        } else {
            current += c;
            haveArgument = true;
        }
    }
    if (inQuotes)
        return {};
    if (haveArgument)
        arguments << current;
    return arguments;
}

QMap<QString, QString> readEntry(const QString &path, bool *ok)
{
    QMap<QString, QString> keys;
    if (ok)
        *ok = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return keys;
    const QStringList lines = QString::fromUtf8(file.read(kMaxFileBytes)).split(QLatin1Char('\n'));
    bool inEntry = false;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inEntry || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    if (ok)
        *ok = true;
    return keys;
}

} // namespace platform::desktopentry
