// A page's one job at a time: a second start is refused while one runs, the result comes back on
// the window's thread, and a page that goes away waits for its running job and hears nothing.
#include "platform/BackgroundJob.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

TEST(BackgroundJob, OneAtATimeAndTheResultOnTheWindowThread)
{
    QObject owner;
    BackgroundJob job(&owner);
    std::atomic<bool> open{false};
    QThread *heardOn = nullptr;
    int heard = 0;
    ASSERT_TRUE(job.start<int>([&open] { waitUntilSet(open); return 5; }, [&](const int &r) {
        heard = r;
        heardOn = QThread::currentThread();
    }));
    EXPECT_TRUE(job.running());
    EXPECT_FALSE(job.start<int>([] { return 6; }, [&](const int &r) { heard = r; }));
    open = true;
    ASSERT_TRUE(waitUntil([&] { return heard != 0; }, 10000));
    EXPECT_EQ(heard, 5);
    EXPECT_EQ(heardOn, QThread::currentThread());
    EXPECT_FALSE(job.running());
    // Free again once the result is in.
    EXPECT_TRUE(job.start<int>([] { return 7; }, [&](const int &r) { heard = r; }));
    EXPECT_TRUE(waitUntil([&] { return heard == 7; }, 10000));
}

TEST(BackgroundJob, APageThatGoesWaitsForItsJobAndHearsNothing)
{
    // The job is the page's last member, as on every page: what its work uses ends after it.
    struct Page : QObject {
        std::string text = "the page's own text";
        BackgroundJob job{this};
    };
    auto page = std::make_unique<Page>();
    std::atomic<bool> open{false}, ended{false};
    bool heard = false;
    std::string seen;
    Page *const p = page.get();
    ASSERT_TRUE(p->job.start<int>(
        [&, p] {
            waitUntilSet(open);
            seen = p->text;  // the page is still there while its job runs
            ended = true;
            return 1;
        },
        [&](const int &) { heard = true; }));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        open = true;
    });
    page.reset();
    EXPECT_TRUE(ended.load());
    EXPECT_EQ(seen, "the page's own text");
    opener.join();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
}
