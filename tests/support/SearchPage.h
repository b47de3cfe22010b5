// The net-search page built alone, on a sheet of its own, its signals recorded where they
// would reach the window and the other pages; and the page's common steps: a search on the
// fixture engine (VK_SEARCH_ENGINE_BASE) that waits for its result list, and the right pane's tabs.
#pragma once
#include "netsearch/LinkRoutingPage.h"
#include "netsearch/NetSearchButtons.h"
#include "netsearch/NetSearchPage.h"
#include "netsearch/ResultSourcePage.h"
#include "netsearch/TargetTabs.h"
#include "platform/QtSjis.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "support/NetPageControls.h"
#include "support/WaitUntil.h"
#include <QAction>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

struct SearchPage {
    QWidget root;
    NetPageControls c;  // found once the page has built them
    AppState state;
    QAction sameScreen{QStringLiteral("same screen")};
    QTimer waitTimer;
    QWidget waitWindow;
    int stops = 0, domainClears = 0, boxesCleared = 0;
    std::vector<std::string> guiUrls, downloadUrls;
    QStringList offered, batchUrls, downloadOpens, messages;
    std::unique_ptr<NetSearchPage> page;
    NetSearchButtons *buttons = nullptr;
    ResultSourcePage *source = nullptr;

    SearchPage()
    {
        sameScreen.setCheckable(true);
        root.setObjectName(QStringLiteral("PageControlMainTopTab00GoogleSearch"));
        NetSearchContext ctx;
        ctx.state = &state;
        ctx.sameScreenOnce = &sameScreen;
        ctx.waitTimer = &waitTimer;
        ctx.waitWindow = &waitWindow;
        page = std::make_unique<NetSearchPage>(&root, ctx);
        NetSearchPage *p = page.get();
        QObject::connect(p, &NetSearchPage::browsersStopAsked, &root, [this] { ++stops; });
        QObject::connect(p, &NetSearchPage::messageAsked, &root, [this](const QString &t) { messages << t; });
        QObject::connect(p, &NetSearchPage::searchStarting, &root, [this] { ++domainClears; });
        QObject::connect(p, &NetSearchPage::urlListsCleared, &root, [this] { ++boxesCleared; });
        QObject::connect(p, &NetSearchPage::pageOpenedOnRight, &root, [this](const std::string &u) { guiUrls.push_back(u); });
        QObject::connect(p, &NetSearchPage::hoveredLinkSent, &root, [this](const std::string &u) { downloadUrls.push_back(u); });
        QObject::connect(p, &NetSearchPage::linkClickedUnopened, &root, [this](const QString &, const QString &u) { offered << u; });
        QObject::connect(p, &NetSearchPage::openOnDownloadPageAsked, &root, [this](const QString &u) { downloadOpens << u; });
        c.find(root);
        QObject::connect(page.get(), &NetSearchPage::linkRouted, &root, [this](const QString &link, const QString &source) {
            if (!source.isEmpty()) offered << link;
            downloadUrls.push_back(toSjis(link));
            batchUrls << link;
            guiUrls.push_back(toSjis(link));
        });
        buttons = &page->buttons();
        source = &page->resultSource();
        state.CreateStringList();
        state.GFormShown = true;
        root.resize(1000, 700);
        // Shown, as in the window: a pane off the screen reported its page's end late.
        root.show();
        (void)QTest::qWaitForWindowExposed(&root);
    }
    QTabWidget *right() const { return c.TargetPageControl; }
    // A click in the left pane's document on Href.
    bool click(const std::string &Href)
    {
        return page->router().BaseBrowserDocumentClick({QStringLiteral("click"), QString::fromStdString(Href), true, 1});
    }
    // The user's search with the result list on; true once the list holds Results lines.
    bool search(const QString &Keyword, int Results)
    {
        c.edGoogleSearch->setEditText(Keyword);
        c.CheckBoxBatchSearchBrowse->setChecked(true);
        // The button's own click: without the window's layout the controls overlap, and a click
        // at the button's place reached a pane, whose page then ended late.
        c.btnGoogleSearch->click();
        return waitUntil([&] { return c.ListBoxPageControlBaseBrowserTab08SearchList->count() == Results; }, 20000);
    }
    // The browser of the right pane's tab I; nullptr when there is no such tab.
    TWebbrowser *tabBrowser(int I) const
    {
        QWidget *tab = c.TargetPageControl->widget(I);
        return tab ? tab->findChild<TWebbrowser *>() : nullptr;
    }
    // True once tab Tab shows Url, loaded.
    bool shows(int Tab, const QString &Url) const
    {
        return waitUntil([&] {
            TWebbrowser *wb = tabBrowser(Tab);
            return wb && wb->LocationURL() == Url && !wb->Busy();
        }, 15000);
    }
};
