// The editor's waits on the engine and the user's keys and clicks meanwhile: a page's load takes
// them, so that its stop is in reach, and the stop ends it; the wait for the editor to be ready
// holds them back until it is over.
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/EngineWait.h"
#include "support/EditorWindow.h"
#include "support/Gate.h"
#include "support/InputSeen.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "webgui/WebGuiEditorIo.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {
struct SlowPage {
    Gate gate;
    TestHttpServer http;
    SlowPage()
    {
        http.onStop([this] { gate.release(); });
        http.server().Get("/slow", [this](const httplib::Request &, httplib::Response &res) {
            gate.waitOpen();
            res.set_content("<html><body><p>slow</p></body></html>", "text/html");
        });
        http.start();
    }
    QString url() const { return QString::fromStdString(http.url("/slow")); }
};
}  // namespace

TEST(EditorWaits, ALoadTakesInputAndItsStopEndsItTheReadyWaitHoldsInputBack)
{
    InputWindow s;
    InputSeen seen;
    EditorWindow e;
    QObject scope;

    // The user's click is the stop (as the open's "中止" is).
    {
        SlowPage page;
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, &scope, [&] {
            if (seen.presses >= 2) e.ed->StopLoad();
        });
        stopper.start(10);
        bool loaded = true;
        seen.sendThenWait(s.window(), [&] { loaded = e.ed->LoadURL(page.url()); });
        EXPECT_FALSE(loaded);
        EXPECT_EQ(seen.duringWait, 2);
        EXPECT_NE(e.ed->pageLoad(), TProfDHTMLEdit2::PageLoad::Whole);
    }
    ASSERT_TRUE(WaitEditorReady(e.ed, 20000));

    // While the editor loads, a handler waits for it to be ready: what the user does meanwhile
    // comes after that wait. The page comes once that wait has begun.
    SlowPage page;
    bool ready = false;
    int duringReadyWait = -1;
    QTimer::singleShot(0, &scope, [&] {
        QTimer::singleShot(300, &scope, [&] { page.gate.release(); });
        seen.sendThenWait(s.window(), [&] { ready = WaitEditorReady(e.ed, 20000); });
        duringReadyWait = seen.duringWait;
    });
    EXPECT_TRUE(e.ed->LoadURL(page.url()));
    EXPECT_TRUE(waitUntil([&] { return duringReadyWait >= 0; }, 20000));
    EXPECT_TRUE(ready);
    EXPECT_EQ(duringReadyWait, 0);
    EXPECT_TRUE(waitUntil([&] { return seen.presses >= 2; }, 5000));
}
