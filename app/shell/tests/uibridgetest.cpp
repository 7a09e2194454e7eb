// The small objects the pages call (picture language variants, scaled
// lengths, text sizes, web addresses) and what the interface manager
// publishes to them.
#include "app/common/kappcommon.h"
#include "app/settings/kconfigcommon.h"
#include "app/shell/kresolution.h"
#include "app/shell/ktranslator.h"
#include "app/shell/scenegraphchoice.h"
#include "app/shell/uimanager.h"
#include "platform/services.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

class UiBridgeTest : public QObject
{
    Q_OBJECT

private slots:

    void pngUrl_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        const int en = QLocale::English;
        const int zh = QLocale::Chinese;
        QTest::newRow("English variant") << en << "qrc:/pair/pair_step1.png" << "qrc:/pair/pair_step1_en.png";
        QTest::newRow("Chinese keeps the picture") << zh << "qrc:/pair/pair_step1.png" << "qrc:/pair/pair_step1.png";
        QTest::newRow("upper-case suffix unchanged") << en << "qrc:/welcome.PNG" << "qrc:/welcome.PNG";
        QTest::newRow("no picture unchanged") << en << "qrc:/logo.ico" << "qrc:/logo.ico";
        QTest::newRow("cut at the first .png") << en << "a.png.png" << "a_en.png";
        QTest::newRow("query dropped after .png") << en << "qrc:/a.png?x=1" << "qrc:/a_en.png";
        QTest::newRow("any other language as Chinese") << int(QLocale::German) << "b.png" << "b.png";
    }
    void pngUrl()
    {
        QFETCH(int, language);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        KTranslator translator;
        translator.setLanguage(QLocale::Language(language));
        QCOMPARE(translator.getLanguage(), QLocale::Language(language));
        QCOMPARE(translator.getPngUrl(url), expected);
    }

    void scaleLength_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("0.65 truncates") << 0.65f << 10 << 6;
        QTest::newRow("1.5") << 1.5f << 15 << 22;
        QTest::newRow("1") << 1.0f << 1040 << 1040;
        QTest::newRow("negative toward zero") << 1.5f << -3 << -4;
        QTest::newRow("0 from a bad -scale") << 0.0f << 100 << 0;
    }
    void scaleLength()
    {
        QFETCH(float, scale);
        QFETCH(int, length);
        QFETCH(int, expected);
        KResolution locator(scale);
        QCOMPARE(locator.getScaleLength(length), expected);
    }

    void textSizes()
    {
        KResolution locator;
        const QString text = QStringLiteral("Starts up automatically at boot");
        // The family is not applied to the width, only to the height.
        QCOMPARE(locator.getStringWidget(text, 18, "Microsoft YaHei"), locator.getStringWidget(text, 18, "Courier"));
        QVERIFY(locator.getStringWidget(text, 24) > locator.getStringWidget(text, 12));
        QVERIFY(locator.getStringWidget(text) > 0);
        QVERIFY(locator.getStringHeight(text) > 0);
        QVERIFY(locator.getStringHeight(text, 30) > locator.getStringHeight(text, 10));
        QCOMPARE(locator.getStringWidget(QString()), 0);
    }

    void managerTakesLanguageAndScale()
    {
        KConfigCommon *config = KConfigCommon::instance();
        KAppCommon::instance()->setScale(1.5f);
        config->setLanguage("zh");
        UIManager chinese;
        QCOMPARE(chinese.translator()->getLanguage(), QLocale::Chinese);
        QCOMPARE(chinese.locator()->getScaleLength(100), 150);
        for (const QString language : {"en", "zh_CN", ""}) {
            config->setLanguage(language);
            UIManager other;
            QCOMPARE(other.translator()->getLanguage(), QLocale::English);
        }
        KAppCommon::instance()->setScale(1.0f);
    }

    void publishedNames()
    {
        UIManager manager;
        QStringList names;
        for (const auto &object : manager.contextObjects())
            names << object.first;
        QCOMPARE(names, QStringList({"UIManager", "KTranslator", "KLocator", "h_lanDeviceList", "KCloudClipboardMgr"}));
        QCOMPARE(manager.mainUrl(), QUrl("qrc:/Common/UIMain.qml"));
    }

    void rendererChoice_data()
    {
        using Status = platform::OpenGLProbe::Result::Status;
        using SceneGraphChoice::Renderer;
        QTest::addColumn<QVariant>("quickBackend"); // invalid: not set
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<int>("expected");
        const QVariant unset;
        QTest::newRow("llvmpipe") << unset << int(Status::Renderer) << "llvmpipe (LLVM 15.0.6, 256 bits)" << int(Renderer::Software);
        QTest::newRow("softpipe") << unset << int(Status::Renderer) << "softpipe" << int(Renderer::Software);
        QTest::newRow("classic swrast") << unset << int(Status::Renderer) << "Software Rasterizer" << int(Renderer::Software);
        QTest::newRow("windows fallback") << unset << int(Status::Renderer) << "GDI Generic" << int(Renderer::Software);
        QTest::newRow("intel card") << unset << int(Status::Renderer) << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << int(Renderer::OpenGL);
        QTest::newRow("nvidia card") << unset << int(Status::Renderer) << "NVIDIA GeForce GTX 1650/PCIe/SSE2" << int(Renderer::OpenGL);
        QTest::newRow("vmware host gpu") << unset << int(Status::Renderer) << "SVGA3D; build: RELEASE;  LLVM;" << int(Renderer::OpenGL);
        QTest::newRow("word inside a name") << unset << int(Status::Renderer) << "Notllvmpipe GPU" << int(Renderer::OpenGL);
        QTest::newRow("no context") << unset << int(Status::NoOpenGL) << "" << int(Renderer::Software);
        QTest::newRow("no answer") << unset << int(Status::NoAnswer) << "" << int(Renderer::Software);
        QTest::newRow("not probed") << unset << int(Status::NotStarted) << "" << int(Renderer::QtDefault);
        QTest::newRow("user asks software") << QVariant("software") << int(Status::Renderer) << "Mesa Intel(R) UHD Graphics 620" << int(Renderer::QtDefault);
        QTest::newRow("user asks opengl") << QVariant("opengl") << int(Status::Renderer) << "llvmpipe (LLVM 15.0.6, 256 bits)" << int(Renderer::OpenGL);
        QTest::newRow("user leaves it empty") << QVariant("") << int(Status::NoOpenGL) << "" << int(Renderer::QtDefault);
    }
    void rendererChoice()
    {
        QFETCH(QVariant, quickBackend);
        QFETCH(int, status);
        QFETCH(QString, renderer);
        QFETCH(int, expected);
        platform::OpenGLProbe::Result probe;
        probe.status = platform::OpenGLProbe::Result::Status(status);
        probe.renderer = renderer;
        const std::optional<QString> variable =
            quickBackend.isValid() ? std::optional<QString>(quickBackend.toString()) : std::nullopt;
        const SceneGraphChoice::Decision decision = SceneGraphChoice::decide(variable, probe);
        QCOMPARE(int(decision.renderer), expected);
        QVERIFY(!decision.reason.isEmpty());
    }

    void webAddresses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("driver update by default") << "driverFix" << QString()
                                                  << "https://www.catalog.update.microsoft.com/Search.aspx?q=KB3033929";
        QTest::newRow("website unset") << "website" << QString() << QString();
        QTest::newRow("website set") << "website" << "https://velko.example/" << "https://velko.example/";
        QTest::newRow("support over http") << "support" << "http://help.example/zb310a" << "http://help.example/zb310a";
        QTest::newRow("no script") << "support" << "javascript:alert(1)" << QString();
        QTest::newRow("no local file") << "website" << "file:///etc/passwd" << QString();
        QTest::newRow("no program") << "website" << "/usr/bin/xterm" << QString();
        QTest::newRow("unknown name") << "other" << "https://x.example" << QString();
    }
    void webAddresses()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        KConfigCommon *config = KConfigCommon::instance();
        if (!stored.isNull())
            config->setAppValue("/" + name + "Url", stored);
        UIManager manager;
        QCOMPARE(manager.webAddress(name), expected);
    }
};

int main(int argc, char *argv[])
{
    // The settings live in a folder of this run only.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    // The interface manager's LAN list reaches the switching controller and its devices.
    platform::Services::install(platform::Services::simulatedProfile());
    UiBridgeTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "uibridgetest.moc"
