// The engine's process settings, made before the application object: the program and the bench's
// bare engine window share them, so that the floor differs from the program only by its code.
#pragma once
#include <QCoreApplication>
#include <cstdlib>
#include <string>

inline void applyEngineSettings()
{
    // Chromium costs memory per renderer: share a few among all panes.
    std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
    if (flags.find("--renderer-process-limit") == std::string::npos) flags += " --renderer-process-limit=2";
    // Chromium lowers the priority of a renderer whose panes are all off screen, where it may;
    // the program reads pages from such panes (a batch's index, the editor, a download's page),
    // and on a busy machine they then came seconds late.
    if (flags.find("--disable-renderer-backgrounding") == std::string::npos) flags += " --disable-renderer-backgrounding";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    // With Chromium drawing in software, an OpenGL context of Qt's own serves nothing, and
    // making one (loading the GL driver) took a sixth of the start: the panes are composed in
    // software too. The user's own settings of these variables hold.
    if (flags.find("--disable-gpu") != std::string::npos) {
        setenv("QT_XCB_GL_INTEGRATION", "none", 0);
        setenv("QT_QUICK_BACKEND", "software", 0);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
