// Work off the window's thread: where the work runs and where its result arrives, the user's
// input during a wait (put in the window-system queue, as a real window's is), a receiver that
// goes first, a bound that passes and the program's end during a wait.
#include "platform/OffWindowThread.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform;

namespace {

// Counts the key presses the application hears.
struct KeyCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

}  // namespace

TEST(OffWindowThread, WorkRunsOffTheWindowAndItsResultComesBackToIt)
{
    QThread *const window = QThread::currentThread();
    // A small text's work is done at once, a large one's elsewhere; either way the caller gets it.
    EXPECT_EQ(OffWindowThread(10, [] { return QThread::currentThread(); }), window);
    EXPECT_NE(OffWindowThread(kOffWindowFrom, [] { return QThread::currentThread(); }), window);
    EXPECT_NE(OffWindowWait(Input::Taken, [] { return QThread::currentThread(); }), window);

    OffWindowTask<QThread *> task(kOffWindowFrom, [] { return QThread::currentThread(); });
    EXPECT_NE(task.get(), window);

    // A result that is not waited for is handed over on the receiver's thread.
    QObject receiver;
    QThread *ranOn = nullptr, *handedOn = nullptr;
    int handed = 0;
    const QFuture<void> started = OffWindowStart(&receiver, [] { return QThread::currentThread(); }, [&](QThread *t) {
        ranOn = t;
        handedOn = QThread::currentThread();
        ++handed;
    });
    ASSERT_TRUE(waitUntil([&] { return handed > 0; }, 10000));
    EXPECT_NE(ranOn, window);
    EXPECT_EQ(handedOn, window);
    EXPECT_EQ(handed, 1);
    // The owner may still wait on the work after its result was handed over.
    EXPECT_TRUE(started.isFinished());
}

TEST(OffWindowThread, InputWaitsOrIsTakenAsTheWaitSays)
{
    QWidget w;
    w.resize(200, 100);
    w.show();
    QWindow *const win = w.windowHandle();
    ASSERT_NE(win, nullptr);
    KeyCounter keys;
    qApp->installEventFilter(&keys);
    const struct {
        Input in;
        bool takenDuringWait;
    } cases[] = {{Input::HeldBack, false}, {Input::Taken, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in == Input::HeldBack ? "held back" : "taken");
        keys.presses = 0;
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            win, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            win, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // The wait lasts some turns of the window's loop, or until the key arrives: every turn
        // delivers what the queue holds when input is taken.
        std::atomic<bool> open{false};
        int turns = 0, seenDuring = -1;
        std::function<void()> turn = [&] {
            if (keys.presses > 0 || ++turns >= 50) {
                seenDuring = keys.presses;
                open = true;
            } else {
                QTimer::singleShot(0, qApp, turn);
            }
        };
        QTimer::singleShot(0, qApp, turn);
        OffWindowWait(c.in, [&open] { waitUntilSet(open); });
        EXPECT_EQ(seenDuring > 0, c.takenDuringWait);
        // Held back is not lost: the key comes once the wait is over.
        EXPECT_TRUE(waitUntil([&] { return keys.presses > 0; }, 5000));
    }
    qApp->removeEventFilter(&keys);
}

TEST(OffWindowThread, ResultForAReceiverThatHasGoneIsDropped)
{
    auto *receiver = new QObject;
    std::atomic<bool> open{false};
    bool handed = false;
    std::atomic<bool> ended{false};
    QFuture<void> f = OffWindowStart(receiver, [&open, &ended] {
        waitUntilSet(open);
        ended = true;
        return 7;
    }, [&](int) { handed = true; });
    delete receiver;
    open = true;
    f.waitForFinished();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(handed);
    EXPECT_TRUE(ended.load());
}

TEST(OffWindowThread, ABoundedWaitGivesUpItsWork)
{
    auto open = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const std::optional<int> r = OffWindowWaitAtMost(50, Input::Taken, [open, ended] {
        waitUntilSet(*open);
        ended->store(true);
        return 1;
    });
    EXPECT_FALSE(r.has_value());
    // The work finishes into nothing on its own.
    open->store(true);
    EXPECT_TRUE(waitUntil([&] { return ended->load(); }, 10000));
    EXPECT_EQ(OffWindowWaitAtMost(10000, Input::Taken, [] { return 2; }), std::optional<int>(2));
}

TEST(OffWindowThread, TheProgramsEndStopsAWaitAndWaitsForItsWork)
{
    std::atomic<bool> stop{false};
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    // The work ends only when it is stopped; it refers to the caller's own values, so the wait
    // must not return before it has ended.
    int calls = 0;
    const int r = OffWindowWait(Input::Taken, [&stop, &calls] {
        waitUntilSet(stop);
        ++calls;
        return stop.load() ? 1 : 0;
    }, &stop);
    EXPECT_TRUE(stop.load());
    EXPECT_EQ(r, 1);
    EXPECT_EQ(calls, 1);
    // The application's own loop clears the end asked for, so the next tests' loops run.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
}

TEST(OffWindowThread, ATryStartsOnlyOnAFreeThreadAndNeverWaits)
{
    // Every thread of the pool held: a try begins nothing and returns at once, so a caller that
    // shares its work out goes on alone instead of waiting behind what holds the threads.
    const int threads = OffWindowPool().maxThreadCount();
    std::atomic<int> holding{0};
    std::atomic<bool> release{false};
    QList<QFuture<void>> held;
    for (int i = 0; i < threads; ++i)
        held << OffWindowRun([&] {
            ++holding;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    ASSERT_TRUE(waitUntil([&] { return holding == threads; }, 10000));
    std::atomic<bool> ran{false};
    EXPECT_FALSE(OffWindowTryStart([&] { ran = true; }));
    release = true;
    for (QFuture<void> &f : held) f.waitForFinished();
    EXPECT_FALSE(ran);

    // A free thread takes the work at once, off the caller's thread.
    std::atomic<QThread *> ranOn{nullptr};
    ASSERT_TRUE(OffWindowTryStart([&] { ranOn = QThread::currentThread(); }));
    ASSERT_TRUE(waitUntil([&] { return ranOn != nullptr; }, 10000));
    EXPECT_NE(ranOn.load(), QThread::currentThread());
}
