// The floor under the program's start and idle memory: a bare window of the same size with one
// tab holding one engine view at "about:blank", under the engine settings the program uses, and
// none of the program's own code but those settings. bench/startup.sh starts it beside the program.
#include "platform/EngineSettings.h"
#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>
#include <QWebEngineView>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    applyEngineSettings();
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
