#include "app/shell/scenegraphchoice.h"

#include "app/shell/shelllog.h"

#include <QQuickWindow>
#include <QRegularExpression>

namespace SceneGraphChoice {

namespace {

const char kQuickBackendVariable[] = "QT_QUICK_BACKEND";
// Making a context takes a tenth of a second; a stack that needs seconds is
// not worth waiting for.
constexpr std::chrono::milliseconds kProbeTimeout{3000};

} // namespace

bool isSoftwareRasteriser(const QString &renderer)
{
    // Mesa's llvmpipe, softpipe and swrast ("Software Rasterizer"), and the
    // rasteriser Windows falls back to.
    static const QRegularExpression software(
        QStringLiteral("\\b(llvmpipe|softpipe|swrast|software rasterizer|gdi generic)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return software.match(renderer).hasMatch();
}

Decision decide(const std::optional<QString> &quickBackend, const platform::OpenGLProbe::Result &probe)
{
    using Status = platform::OpenGLProbe::Result::Status;
    if (quickBackend) {
        if (quickBackend->trimmed().compare(QLatin1String("opengl"), Qt::CaseInsensitive) == 0)
            return {Renderer::OpenGL, QStringLiteral("QT_QUICK_BACKEND asks for OpenGL")};
        return {Renderer::QtDefault, QStringLiteral("QT_QUICK_BACKEND is set")};
    }
    switch (probe.status) {
    case Status::NotStarted:
        return {Renderer::QtDefault, QStringLiteral("OpenGL was not probed")};
    case Status::NoOpenGL:
        return {Renderer::Software, QStringLiteral("no OpenGL context can be made")};
    case Status::NoAnswer:
        return {Renderer::Software, QStringLiteral("OpenGL did not answer in time")};
    case Status::Renderer:
        break;
    }
    if (isSoftwareRasteriser(probe.renderer))
        return {Renderer::Software, QStringLiteral("OpenGL is drawn in software by ") + probe.renderer};
    return {Renderer::OpenGL, QStringLiteral("OpenGL is ") + probe.renderer};
}

void startProbe(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet(kQuickBackendVariable))
        platform::OpenGLProbe::start(argc, argv);
}

Decision apply()
{
    std::optional<QString> quickBackend;
    if (qEnvironmentVariableIsSet(kQuickBackendVariable))
        quickBackend = qEnvironmentVariable(kQuickBackendVariable);
    const Decision decision = decide(quickBackend, quickBackend ? platform::OpenGLProbe::Result()
                                                                : platform::OpenGLProbe::result(kProbeTimeout));
    switch (decision.renderer) {
    case Renderer::Software:
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        qCInfo(lcShell).noquote() << "[Info] interface drawn by the software renderer:" << decision.reason;
        break;
    case Renderer::OpenGL:
        // Qt has no name for its built-in OpenGL renderer and would warn
        // about "opengl".
        if (quickBackend)
            qunsetenv(kQuickBackendVariable);
        qCInfo(lcShell).noquote() << "[Info] interface drawn by OpenGL:" << decision.reason;
        break;
    case Renderer::QtDefault:
        qCInfo(lcShell).noquote() << "[Info] interface renderer left to Qt:" << decision.reason;
        break;
    }
    return decision;
}

} // namespace SceneGraphChoice
