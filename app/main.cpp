// Program entry: the application title, the five windows in their order, the event loop.
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "nettools/TWhoisForm.h"
#include "platform/QtJapanese.h"
#include <QApplication>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VORN-KYM"));
    // Desktops match the windows to the installed entry (vornkym.desktop) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("vornkym"));
    InstallQtJapanese(app);
    InstallDialogFolderMemory(app);

    TAMainForm AMainForm(QCoreApplication::applicationFilePath());
    QApplication::setWindowIcon(TAMainForm::programIcon());
    // The one source viewer: the form's own window, found by every road that shows it.
    new TFormSource(&AMainForm);
    TFormWaitForBrowser FormWaitForBrowser;
    TShowMessageForm ShowMessageForm;
    TWhoisForm WhoisForm;
    AMainForm.show();
    TAMainForm::endWithMainWindow();
    const int rc = app.exec();
    TWebbrowser::setTerminating(true);
    return rc;
}
