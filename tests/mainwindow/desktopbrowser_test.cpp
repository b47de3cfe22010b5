// Pages handed to the desktop's browser: a launch that fails is reported, never taken for
// success.
#include "netsearch/NetSearchPage.h"
#include "batchview/BatchViewPage.h"
#include "mainwindow/FormHelpers.h"
#include "netsearch/ResultSourcePage.h"
#include "mainwindow/TAMainForm.h"
#include "net/WebFetch.h"
#include "support/BatchViewPageControls.h"
#include "support/MainWindow.h"
#include "support/NetPageControls.h"
#include <functional>
#include <gtest/gtest.h>

// Each caller is made to hand the same address to the desktop's browser, first with a launcher
// that reports success and then with one that reports failure.
TEST(DesktopBrowser, AFailedLaunchIsReportedByEveryCaller)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    const QString url = QStringLiteral("http://127.0.0.1:9/page.html");
    const struct {
        const char *caller;
        std::function<void()> click;
    } callers[] = {
        {"result history's IE button", [&] {
             // The IE button opens the address in the current link box, so the box is set to the
             // address first.
             NetPageControls(f).EditCurrentLinkURL->setEditText(url);
             f.netSearchPage().resultSource().sbBgoogleSearchIEOpenClick();
         }},
        {"batch viewer's tab menu", [&] {
             // The tab menu opens the address kept in the current tab's tooltip.
             auto *pc = batchOf(f).PageCotrolMainTopTab07BatchPageView;
             pc->setTabToolTip(pc->currentIndex(), url);
             f.batchViewPage().PopupOpenInBrowserClick();
         }},
    };
    for (bool launches : {true, false}) {
        std::vector<std::string> opened;
        // The launcher records its last argument, the address, and returns `launches`. The
        // launcher it replaces is put back after each round.
        const BrowserLauncher previous = SetBrowserLauncher([&](const std::vector<std::string> &argv) {
            opened.push_back(argv.back());
            return launches;
        });
        for (const auto &c : callers) {
            QStringList messages;
            // The hook collects each message's text instead of showing a box.
            setMessageBoxHook([&](const QString &t) { messages << t; });
            opened.clear();
            c.click();
            EXPECT_EQ(opened, std::vector<std::string>{url.toStdString()}) << c.caller;
            // A success shows nothing, and a failure shows exactly one message.
            EXPECT_EQ(messages.size(), launches ? 0 : 1) << c.caller;
            // The failure's message names the address that did not open.
            if (!launches && !messages.isEmpty()) { EXPECT_TRUE(messages[0].contains(url)) << c.caller; }
        }
        SetBrowserLauncher(previous);
    }
    // The last hook set still refers to a list that no longer lives, so the hook is emptied.
    setMessageBoxHook({});
}
