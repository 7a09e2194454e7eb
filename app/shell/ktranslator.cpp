#include "app/shell/ktranslator.h"

KTranslator::KTranslator(QObject *parent)
    : QObject(parent)
{
}

QString KTranslator::getPngUrl(QString pngUrl)
{
    const QString png = QStringLiteral(".png");
    const int at = pngUrl.indexOf(png);
    if (at < 0)
        return pngUrl;
    QString url = pngUrl.left(at);
    if (language == QLocale::English)
        url += QStringLiteral("_en");
    return url + png;
}

void KTranslator::setLanguage(QLocale::Language lan)
{
    language = lan;
}

QLocale::Language KTranslator::getLanguage()
{
    return language;
}
