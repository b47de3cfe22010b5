#include "platform/OffWindowThread.h"
#include "platform/EngineWait.h"

#include <QThread>

#include <algorithm>
#include <limits>

namespace platform {

QThreadPool &OffWindowPool()
{
    // More threads than cores: a wait on the resolver or a server holds a thread without using a
    // core, and the window's own work must still find one. Destroyed at the program's end, the pool
    // waits for what still runs.
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(QThread::idealThreadCount(), 1) + 8);
        return true;
    }();
    (void)sized;
    return pool;
}

QThreadPool &OffWindowUnwaitedPool()
{
    // Never destroyed, so the program's end does not wait for what still runs on it: the system
    // ends those threads with the process.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(8);
        return p;
    }();
    return *pool;
}

namespace detail {

bool RunEventsUntil(const QFuture<void> &Done, Input In, int BoundMs)
{
    if (Done.isFinished()) return true;
    if (!QCoreApplication::instance()) {
        // No window to answer: nothing to run meanwhile.
        if (BoundMs >= 0) return false;
        QFuture<void>(Done).waitForFinished();
        return true;
    }
    QFutureWatcher<void> watcher;
    EngineWait wait(In, BoundMs >= 0 ? BoundMs : std::numeric_limits<int>::max());
    wait.wakeOn(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(Done);
    return wait.run([&Done] { return Done.isFinished(); }) == WaitEnd::Done;
}

void FinishWaiting(const QFuture<void> &Done)
{
    if (!QCoreApplication::instance()) {
        QFuture<void>(Done).waitForFinished();
        return;
    }
    QFutureWatcher<void> watcher;
    watcher.setFuture(Done);  // its end wakes the loop below
    // Not a nested loop: the program's exit ends those at once, and this wait must outlast it.
    while (!Done.isFinished()) RunPendingEvents(Input::HeldBack, true);
}

}  // namespace detail

}  // namespace platform
