#include "platform/OffWindowThread.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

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

namespace {

QEventLoop::ProcessEventsFlags flagsFor(Input In)
{
    return In == Input::HeldBack ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
}

}  // namespace

bool RunEventsUntil(const QFuture<void> &Done, Input In, int BoundMs)
{
    if (Done.isFinished()) return true;
    if (!QCoreApplication::instance()) {
        // No window to answer: nothing to run meanwhile.
        if (BoundMs >= 0) return false;
        QFuture<void>(Done).waitForFinished();
        return true;
    }
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer bound;
    if (BoundMs >= 0) {
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(BoundMs);
    }
    watcher.setFuture(Done);
    // Ends at once when the program is ending already.
    if (!Done.isFinished()) loop.exec(flagsFor(In));
    return Done.isFinished();
}

void FinishWaiting(const QFuture<void> &Done)
{
    if (!QCoreApplication::instance()) {
        QFuture<void>(Done).waitForFinished();
        return;
    }
    QFutureWatcher<void> watcher;
    watcher.setFuture(Done);  // its end wakes the loop below
    while (!Done.isFinished())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace detail

}  // namespace platform
