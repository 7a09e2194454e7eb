#pragma once

#include <QString>

#include <chrono>

namespace platform {

// Which OpenGL implementation would draw this program's windows, asked in a
// child process: loading a driver only to read its name would keep it in the
// program for good, and a software rasteriser (Mesa's llvmpipe) alone takes
// some 60 MiB of resident memory.
//
// start() forks the child at the top of main(), while the process still has
// one thread; the child opens its own connection to the display, makes an
// OpenGL context on an offscreen surface, writes GL_RENDERER to a pipe and
// ends. The program meanwhile starts up and collects the answer with
// result() just before its first window.
class OpenGLProbe
{
public:
    struct Result
    {
        enum Status {
            NotStarted, // start() was not called, or refused
            Renderer,   // renderer holds GL_RENDERER
            NoOpenGL,   // no context could be made (or the child died trying)
            NoAnswer,   // no answer within the time allowed; the child was ended
        };
        Status status = NotStarted;
        QString renderer;
    };

    // Forks the probe with the arguments main() got (the child reads the
    // platform options from them). Refused (false) once an application
    // object exists, since the process then runs other threads; also false
    // when the child cannot be made. Only the first call starts one.
    static bool start(int argc, char **argv);

    // The child's answer, waiting at most timeout for it; the first call
    // decides, later calls return the same result.
    static Result result(std::chrono::milliseconds timeout);
};

} // namespace platform
