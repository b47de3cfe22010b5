// Program entry: the application title, the five windows in their order, the event loop.
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "nettools/TWhoisForm.h"
#include "platform/EngineSettings.h"
#include "platform/QtJapanese.h"
#include <QApplication>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    applyEngineSettings();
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
