// What the convenient page reaches of the window: the shared state, the caption, the desktop
// browser, the close, and the net search's verb its "to the left" button calls.
#include "mainwindow/ConviPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/MainMenuHandlers.h"
#include "mainwindow/PageVerbs.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/NetSearchPage.h"

ConviContext TAMainForm::conviContext()
{
    ConviContext c;
    c.state = &state_;
    c.setTargetUrlCaption = [this](const std::string &url) {
        netSearchPage().showTargetCaption(url);
    };
    c.openInDesktopBrowser = [this](const std::string &url) { OpenInDesktopBrowser(this, url); };
    c.closeMainWindow = [this] { mainMenuHandlers->MenuFileCloseClick(); };
    c.browseOnSearchLeft = [this](const QString &url) {
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab00GoogleSearch);
        netSearchPage().browseOnLeft(url); // the site is searched on from the left pane
    };
    return c;
}
