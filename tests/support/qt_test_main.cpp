// Test entry for every test program: a QApplication exists for the tests that need
// widgets or browser panes (offscreen); plain tests simply ignore it.
#include <QApplication>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"))
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking --renderer-process-limit=2", 1);
    // As the program does: panes off screen keep their renderer's priority.
    std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.find("--disable-renderer-backgrounding") == std::string::npos)
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-renderer-backgrounding").c_str(), 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
