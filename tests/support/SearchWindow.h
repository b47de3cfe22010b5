// The main window shown offscreen for a test, with the net-search page's common steps: a search
// on the fixture engine (VK_SEARCH_ENGINE_BASE) that waits for its result list, and the right
// pane's tabs.
#pragma once
#include "platform/TWebbrowser.h"
#include "support/MainWindow.h"
#include "support/WaitUntil.h"
#include "support/NetPageControls.h"
#include <QPointer>
#include <QTest>

struct SearchWindow : MainWindow {
    // The user's search with the result list on; true once the list holds Results lines.
    bool search(const QString &Keyword, int Results)
    {
        const NetPageControls n(f);
        n.edGoogleSearch->setEditText(Keyword);
        n.CheckBoxBatchSearchBrowse->setChecked(true);
        QTest::mouseClick(n.btnGoogleSearch, Qt::LeftButton);
        return waitUntil([&] { return n.ListBoxPageControlBaseBrowserTab08SearchList->count() == Results; }, 60000);
    }
    // The browser of the right pane's tab I; nullptr when there is no such tab.
    TWebbrowser *tabBrowser(int I) const
    {
        QWidget *page = NetPageControls(f).TargetPageControl->widget(I);
        return page ? page->findChild<TWebbrowser *>() : nullptr;
    }
    // True once tab Tab shows Url, loaded. The bound is wide: the window's panes share two
    // renderer processes, and beside a busy machine's other work a small page took 15 s.
    bool shows(int Tab, const QString &Url) const
    {
        // The tabs are looked up once, not by a walk of the window at every look.
        const auto *tabs = NetPageControls(f).TargetPageControl;
        QPointer<TWebbrowser> wb;
        return waitUntil([&] {
            QWidget *page = tabs->widget(Tab);
            if (!wb && page) wb = page->findChild<TWebbrowser *>();
            return wb && wb->LocationURL() == Url && !wb->Busy();
        }, 60000);
    }
};
