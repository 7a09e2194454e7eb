#pragma once

#include "platform/graphics/openglprobe.h"

#include <QString>

#include <optional>

// How the interface is drawn: Qt Quick's OpenGL renderer where OpenGL runs
// on a graphics card, its software renderer where OpenGL itself would be
// drawn in software (Mesa's llvmpipe on a virtual X server or a machine
// without a usable card) or is missing. The software renderer draws these
// flat pages as well, at a fraction of the memory.
//
// QT_QUICK_BACKEND overrides the choice: "software" (or any other Qt Quick
// backend) goes to Qt as usual, "opengl" keeps the OpenGL renderer.
namespace SceneGraphChoice {

enum class Renderer {
    OpenGL,
    Software,
    QtDefault, // left to Qt (QT_QUICK_BACKEND, or no probe was run)
};

struct Decision
{
    Renderer renderer = Renderer::QtDefault;
    QString reason; // for the log
};

// quickBackend: the value of QT_QUICK_BACKEND, nullopt when it is not set.
Decision decide(const std::optional<QString> &quickBackend, const platform::OpenGLProbe::Result &probe);

// Whether an OpenGL renderer name (GL_RENDERER) is a software rasteriser.
bool isSoftwareRasteriser(const QString &renderer);

// Starts the OpenGL probe (platform::OpenGLProbe::start) unless
// QT_QUICK_BACKEND decides anyway; first thing in main().
void startProbe(int argc, char **argv);

// Decides for this process (waiting a moment for the probe startProbe()
// started) and applies the decision; call it before the first window exists.
Decision apply();

} // namespace SceneGraphChoice
