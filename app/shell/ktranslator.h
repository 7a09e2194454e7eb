#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

// Picks the language variant of the interface's pictures: in English a
// picture "x.png" is drawn as "x_en.png", in Chinese as "x.png" itself.
class KTranslator : public QObject
{
    Q_OBJECT

public:
    explicit KTranslator(QObject *parent = nullptr);

    // The language variant of a picture path; paths without ".png" (the
    // comparison is case-sensitive) come back unchanged.
    Q_INVOKABLE QString getPngUrl(QString pngUrl);
    Q_INVOKABLE void setLanguage(QLocale::Language lan);
    Q_INVOKABLE QLocale::Language getLanguage();

private:
    QLocale::Language language = QLocale::English;
};
