// Waits on the engine: what ends a wait, and the user's keys and clicks during each kind of wait
// (put in the window-system queue, as a real window's are), held back until the wait is over
// where the engine alone is waited for, taken where a page comes from outside.
#include "platform/BrowserWaits.h"
#include "platform/EngineWait.h"
#include "platform/TWebbrowser.h"
#include "support/InputSeen.h"
#include "support/StallingPages.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

TEST(EngineWait, EndsWhenItsConditionHoldsItsBoundPassesOrItIsStopped)
{
    // Something that tells of the condition, some turns of the loop after the wait began; the
    // test's own timers end with it.
    QObject scope;
    QTimer tell;
    tell.setSingleShot(true);
    bool cond = false;
    QObject::connect(&tell, &QTimer::timeout, [&] { cond = true; });
    const struct {
        const char *what;
        WaitEnd end;
        std::function<WaitEnd(EngineWait &)> run;
    } rows[] = {
        {"a signal tells of the condition", WaitEnd::Done,
         [&](EngineWait &w) {
             w.pollEvery(60000);  // the signal alone ends it
             w.wakeOn(&tell, &QTimer::timeout);
             tell.start(20);
             return w.run([&] { return cond; });
         }},
        {"a condition no signal tells of", WaitEnd::Done,
         [&](EngineWait &w) {
             QTimer::singleShot(20, &scope, [&] { cond = true; });
             return w.run([&] { return cond; });
         }},
        {"the bound passes", WaitEnd::Bound, [&](EngineWait &w) { return w.run([] { return false; }); }},
        {"the caller's stop", WaitEnd::Stopped,
         [&](EngineWait &w) {
             bool stop = false;
             QTimer::singleShot(20, &scope, [&] { stop = true; });
             return w.run([] { return false; }, [&] { return stop; });
         }},
        {"stop() from a handler", WaitEnd::Stopped,
         [&](EngineWait &w) {
             QTimer::singleShot(20, &scope, [&] { w.stop(); });
             return w.run([] { return false; });
         }},
        {"the program's end", WaitEnd::Stopped,
         [&](EngineWait &w) {
             QTimer::singleShot(20, &scope, [] { TWebbrowser::setTerminating(true); });
             const WaitEnd e = w.run([] { return false; });
             TWebbrowser::setTerminating(false);
             return e;
         }},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        cond = false;
        EngineWait w(Input::HeldBack, r.end == WaitEnd::Bound ? 100 : 20000);
        EXPECT_EQ(r.run(w), r.end);
    }
    // A condition that holds already ends the wait before anything runs.
    EngineWait at(Input::HeldBack, 20000);
    bool ran = false;
    QTimer::singleShot(0, &scope, [&] { ran = true; });
    EXPECT_EQ(at.run([] { return true; }), WaitEnd::Done);
    EXPECT_FALSE(ran);
}

TEST(EngineWait, InputIsHeldBackOrTakenAsTheWaitSays)
{
    InputWindow s;
    InputSeen seen;
    for (const Input in : {Input::HeldBack, Input::Taken}) {
        SCOPED_TRACE(in == Input::HeldBack ? "held back" : "taken");
        // The wait lasts until both came, or a bound that leaves them every chance to.
        seen.sendThenWait(s.window(), [&] {
            EngineWait w(in, 300);
            w.run([&] { return seen.presses >= 2; });
        });
        EXPECT_EQ(seen.duringWait, in == Input::HeldBack ? 0 : 2);
        // Held back is not lost: it comes once the wait is over.
        EXPECT_TRUE(waitUntil([&] { return seen.presses >= 2; }, 5000));
    }
}

TEST(EngineWait, AScriptsAnswerHoldsInputBackAPagesLoadTakesIt)
{
    TestHttpServer http;
    StallingPages stall;
    stall.addTo(http.server(), "/stall");
    http.server().Get("/page", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><body>page</body></html>", "text/html");
    });
    http.start();
    InputWindow s;
    InputSeen seen;
    TWebbrowser wb;
    wb.Navigate(QString::fromStdString(http.url("/page")));
    ASSERT_TRUE(WaitWhileBrowserBusy(&wb, 15000));

    // The page is slow to answer: the keys and clicks wait for its answer.
    QVariant answer;
    seen.sendThenWait(s.window(), [&] {
        answer = wb.evalSync(QStringLiteral("(function(){var t=Date.now();while(Date.now()-t<400);return 7;})()"));
    });
    EXPECT_EQ(answer.toInt(), 7);
    EXPECT_EQ(seen.duringWait, 0);
    EXPECT_TRUE(waitUntil([&] { return seen.presses >= 2; }, 5000));

    // A page that never comes: its stop, reached by the user's own click, ends the wait.
    wb.Navigate(QString::fromStdString(http.url("/stall")));
    ASSERT_TRUE(wb.Busy());
    bool came = true;
    seen.sendThenWait(s.window(), [&] {
        came = WaitWhileBrowserBusy(&wb, 20000, [&] { return seen.presses >= 2; });
    });
    EXPECT_FALSE(came);
    EXPECT_EQ(seen.duringWait, 2);
    wb.Stop();
}
