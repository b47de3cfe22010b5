// The convenient page: made when its tab is first shown or when a favourite of the third
// menu first asks for it; what it tells, each event connected to its receivers.
#include "mainwindow/ConviPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/NetSearchPage.h"
#include <QAction>

ConviPage &TAMainForm::conviPage()
{
    if (conviPage_) return *conviPage_;
    QWidget *sheet = frame.PageControlMainTopTab20Convi;
    conviPage_ = new ConviPage(sheet, state_, this);
    // Its rows ask for their least height, as every page made with the window does.
    SizeRowsByLeast(sheet);
    for (TTabSheet *page : sheet->findChildren<TTabSheet *>()) SizeRowsByLeast(page);
    setUpPageBrowsers(conviPage_->browsers());
    ConviPage *p = conviPage_;

    // The site a sub-tab stands for: the window's caption shows it.
    connect(p, &ConviPage::targetUrlShown, this,
            [this](const std::string &url) { netSearchPage().showTargetCaption(url); });

    // A site for the desktop's browser.
    connect(p, &ConviPage::desktopBrowserAsked, this,
            [this](const std::string &url) { OpenInDesktopBrowser(this, url); });

    // "ﾈｯﾄ検索の「左」へ": the net search in front, the site searched on from its left pane.
    connect(p, &ConviPage::searchLeftAsked, this, [this](const QString &url) {
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab00GoogleSearch);
        netSearchPage().browseOnLeft(url);
    });

    // "終了" on the page ends the program as the File menu's close does.
    connect(p, &ConviPage::closeRequested, menu.MenuFileClose, &QAction::trigger);
    return *p;
}
