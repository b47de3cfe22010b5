// A stop followed at once by a move, on a real pane against a local server: the move is made
// after the stopped load has ended, so the pane is busy exactly while a page of its own loads,
// however late the engine tells of the stopped load's end.
#include "platform/TWebbrowser.h"
#include "support/StallingPages.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <functional>
#include <thread>

namespace {
// The window's thread held up for a while, as a long pass of the window holds it on a busy
// machine: the engine's reports wait behind it.
void holdWindowThread(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Events handled for a while: what is owed to the pane has come by then.
void handleEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

TEST(BrowserStop, AMoveRightAfterAStopKeepsThePaneBusyWhileItsOwnPageLoads)
{
    const struct {
        const char *what;
        std::function<void(TWebbrowser &, const QString &page)> move;
    } moves[] = {
        {"a move to an address", [](TWebbrowser &wb, const QString &page) { wb.Navigate(page); }},
        {"a step back", [](TWebbrowser &wb, const QString &) { ASSERT_TRUE(wb.GoBack()); }},
    };
    for (const auto &m : moves)
        for (const int heldMs : {0, 400}) {
            SCOPED_TRACE(testing::Message() << m.what << ", the window held " << heldMs << " ms");
            // A server a row: each stalled answer holds one of its threads till the row ends.
            TestHttpServer http;
            StallingPages stall;
            stall.addTo(http.server(), R"(/stall/\d+)");
            http.server().Get("/page", [](const httplib::Request &, httplib::Response &res) {
                res.set_content("<html><head><title>page</title></head><body>page</body></html>", "text/html");
            });
            http.start();
            const QString page = QString::fromStdString(http.url("/page"));
            TWebbrowser wb;
            wb.Navigate(page);
            ASSERT_TRUE(waitUntil([&] { return wb.LocationURL() == page && !wb.Busy(); }, 15000));
            const int before = stall.asked;
            const QString stalled = QString::fromStdString(http.url("/stall/1"));
            wb.Navigate(stalled);
            // Shown as far as it came, so that it has a step back.
            ASSERT_TRUE(waitUntil([&] { return stall.asked > before && wb.LocationURL() == stalled && wb.canGoBack(); }, 15000));
            ASSERT_TRUE(wb.Busy());

            wb.Stop();
            m.move(wb, page);
            holdWindowThread(heldMs);
            ASSERT_TRUE(waitUntil([&] { return wb.LocationURL() == page && !wb.Busy(); }, 15000))
                << "the move after the stop was lost: " << wb.LocationURL().toStdString() << (wb.Busy() ? " (busy)" : "");
            EXPECT_TRUE(wb.hasDocument()) << "the stopped load's end was taken for the page's";

            // A page that never finishes, asked for next: the pane stays busy with it; no end
            // of an earlier load is taken for its end.
            const int asked = stall.asked;
            wb.Navigate(QString::fromStdString(http.url("/stall/2")));
            ASSERT_TRUE(waitUntil([&] { return stall.asked > asked; }, 15000));
            handleEventsFor(1500);
            EXPECT_TRUE(wb.Busy()) << "idle on " << wb.LocationURL().toStdString();
            wb.Stop();
        }
}
