// The floor under the program's start and idle memory: a bare window of the same size with one
// tab holding one engine view at "about:blank", under the engine settings the program uses, and
// none of the program's own code. bench/startup.sh starts it beside the program.
#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>
#include <QWebEngineView>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    // The program's own engine settings (app/main.cpp), so the floor differs from it only by the
    // program.
    std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
    if (flags.find("--renderer-process-limit") == std::string::npos) flags += " --renderer-process-limit=2";
    if (flags.find("--disable-renderer-backgrounding") == std::string::npos) flags += " --disable-renderer-backgrounding";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    if (flags.find("--disable-gpu") != std::string::npos) {
        setenv("QT_XCB_GL_INTEGRATION", "none", 0);
        setenv("QT_QUICK_BACKEND", "software", 0);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare engine window"));
    auto *tabs = new QTabWidget(&window);
    auto *view = new QWebEngineView(tabs);
    tabs->addTab(view, QStringLiteral("about:blank"));
    view->setUrl(QUrl(QStringLiteral("about:blank")));
    window.setCentralWidget(tabs);
    window.resize(1557, 864);
    window.show();
    return app.exec();
}
