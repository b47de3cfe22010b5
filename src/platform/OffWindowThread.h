// The one way this program does work off the window's thread: Qt's QtConcurrent::run on the
// pool below, its end watched from the window's thread by a QFutureWatcher. Every kind of such
// work goes through a function of this file. (Work that a caller shares out and takes part in,
// such as the download engine's scans, takes only threads free at once: OffWindowTryStart.)
//
// Input rule. While the window's thread waits for a result it goes on repainting and running
// its timers and queued calls. Whether it also takes the user's input depends on what it waits
// for, and on that alone:
// - work on what is already in memory (a text, a page, a list), which ends by itself, holds
//   input back (Input::HeldBack) until the result is there, as the engine's own answers do: a
//   click taken half-way would find the handler's text in use;
// - a wait on the outside (a server, the resolver) or one long enough to show its own progress
//   takes input (Input::Taken), so that its stop, its progress and the rest of the window stay
//   in reach; its caller refuses to begin it again meanwhile, and a wait on the outside has a
//   stop or a bound.
// Work that is started and not waited for (OffWindowStart, OffWindowRun) never touches input.
// Waits on the engine follow the same rule, through EngineWait.h, as these waits do.
//
// Close and cancellation. A wait that the program's end interrupts sets the stop it was given
// and waits for the work (a bounded wait gives its work up instead: such work owns what it
// uses). A result handed to a receiver is dropped when the receiver has gone. The pool waits
// for what still runs when the program ends, so no work outlives it, with one exception: work
// that cannot be interrupted (the resolver, which may wait a minute on a name server that never
// answers) runs on threads the program's end does not wait for, and is left to the system. Such
// work owns everything it uses and writes no file.
#pragma once
#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

// The pool every piece of work off the window's thread runs on.
QThreadPool &OffWindowPool();
// The pool of work that cannot be interrupted; the program's end does not wait for it.
QThreadPool &OffWindowUnwaitedPool();

// Below this size a text's work is done at once: a thread would cost more than it spares.
constexpr qsizetype kOffWindowFrom = qsizetype(1) << 20;

enum class Input { HeldBack, Taken };

namespace detail {
// Runs the window's events until Done has finished (true), BoundMs has passed or the program is
// ending (false). A negative bound is none.
bool RunEventsUntil(const QFuture<void> &Done, Input In, int BoundMs);
// Runs the window's events, input held back, until Done has finished: the program's end no
// longer ends the wait (a handler the work calls back on the window's thread is still served).
void FinishWaiting(const QFuture<void> &Done);

template <class F> using Result = std::invoke_result_t<std::decay_t<F> &>;

template <class R> R take(QFuture<R> &f)
{
    if constexpr (std::is_void_v<R>)
        f.waitForFinished();  // rethrows what the work threw
    else
        return f.takeResult();
}
}  // namespace detail

// Work, run on the pool while the window waits for it; its result. Stop, when given, is set
// should the program end meanwhile, and the work is still waited for.
template <class F> auto OffWindowWait(Input In, F Work, std::atomic<bool> *Stop = nullptr) -> detail::Result<F>
{
    QFuture<detail::Result<F>> f = QtConcurrent::run(&OffWindowPool(), std::move(Work));
    if (!detail::RunEventsUntil(QFuture<void>(f), In, -1)) {
        if (Stop) Stop->store(true);
        detail::FinishWaiting(QFuture<void>(f));
    }
    return detail::take(f);
}

// Work's result if it comes within BoundMs; nothing if the bound passes or the program ends
// first, and the work is left to finish into nothing: it must own (capture by value) what it
// uses. For work that stops by a bound of its own, such as a fetch with its time-outs.
template <class F> auto OffWindowWaitAtMost(int BoundMs, Input In, F Work) -> std::optional<detail::Result<F>>
{
    static_assert(!std::is_void_v<detail::Result<F>>, "a bounded wait is for a result");
    QFuture<detail::Result<F>> f = QtConcurrent::run(&OffWindowPool(), std::move(Work));
    if (!detail::RunEventsUntil(QFuture<void>(f), In, BoundMs)) return std::nullopt;
    return detail::take(f);
}

// As OffWindowWaitAtMost, input taken, for work that cannot be interrupted (the resolver): work
// the wait gave up is left to the system should the program end first.
template <class F> auto OffWindowLookup(int BoundMs, F Work) -> std::optional<detail::Result<F>>
{
    QFuture<detail::Result<F>> f = QtConcurrent::run(&OffWindowUnwaitedPool(), std::move(Work));
    if (!detail::RunEventsUntil(QFuture<void>(f), Input::Taken, BoundMs)) return std::nullopt;
    return detail::take(f);
}

// A large text's work, off the window's thread with input held back; a small one at once.
template <class F> auto OffWindowThread(qsizetype Size, F Work) -> detail::Result<F>
{
    if (Size < kOffWindowFrom) return Work();
    return OffWindowWait(Input::HeldBack, std::move(Work));
}

// Work begun now, its result handed to Done(result) on Receiver's thread when it is there; not
// handed at all once Receiver has gone. The future lets the owner wait for the work where what
// it uses ends. (The result is kept beside the future, not in it: a result taken out of a future
// leaves it unfinished to whoever waits on it later.)
template <class F, class D> QFuture<void> OffWindowStart(QObject *Receiver, F Work, D Done)
{
    using R = detail::Result<F>;
    QFuture<void> f;
    auto *watcher = new QFutureWatcher<void>(Receiver);
    if constexpr (std::is_void_v<R>) {
        f = QtConcurrent::run(&OffWindowPool(), std::move(Work));
        QObject::connect(watcher, &QFutureWatcherBase::finished, Receiver, [watcher, Done = std::move(Done)]() mutable {
            watcher->deleteLater();
            watcher->future().waitForFinished();  // rethrows what the work threw
            Done();
        });
    } else {
        auto out = std::make_shared<std::optional<R>>();
        f = QtConcurrent::run(&OffWindowPool(), [out, Work = std::move(Work)]() mutable { out->emplace(Work()); });
        QObject::connect(watcher, &QFutureWatcherBase::finished, Receiver,
                         [watcher, out, Done = std::move(Done)]() mutable {
                             watcher->deleteLater();
                             watcher->future().waitForFinished();
                             Done(std::move(**out));
                         });
    }
    watcher->setFuture(f);
    return f;
}

// Work begun now whose end nobody is told of (freeing a large text, posting an answer that has
// its own road back). The future lets an owner wait for it.
template <class F> QFuture<detail::Result<F>> OffWindowRun(F Work)
{
    return QtConcurrent::run(&OffWindowPool(), std::move(Work));
}

// The result of work begun by OffWindowRun, waited for as OffWindowThread waits (input held
// back); the work must own what it uses, as nobody waits for it should its owner go first.
template <class T> T OffWindowTake(QFuture<T> &Work)
{
    if (!detail::RunEventsUntil(QFuture<void>(Work), Input::HeldBack, -1)) detail::FinishWaiting(QFuture<void>(Work));
    return detail::take(Work);
}

// Work that cannot be interrupted (the resolver) begun now, its answer taking a road of its own
// back; left to the system should the program end first, so it must own what it uses.
template <class F> void OffWindowLeave(F Work)
{
    (void)QtConcurrent::run(&OffWindowUnwaitedPool(), std::move(Work));
}

// Work begun now on a thread of the pool that is free now; false, and nothing begun, when none
// is. For work the caller shares out and would otherwise do itself: it never waits for a thread.
template <class F> bool OffWindowTryStart(F Work)
{
    return OffWindowPool().tryStart(std::function<void()>(std::move(Work)));
}

// Work of a large text begun now and taken later, so that it runs beside what the window's thread
// does meanwhile (a page's own readings while the engine loads it); a small text's is done at
// once. get() waits as OffWindowThread does; a task never taken is waited for where it ends, so
// what its work refers to must outlive it.
template <class T> class OffWindowTask {
public:
    template <class F> OffWindowTask(qsizetype Size, F Work)
    {
        if (Size < kOffWindowFrom) {
            out_ = Work();
        } else {
            future_ = QtConcurrent::run(&OffWindowPool(), std::move(Work));
            started_ = true;
        }
    }
    OffWindowTask(const OffWindowTask &) = delete;
    OffWindowTask &operator=(const OffWindowTask &) = delete;
    ~OffWindowTask()
    {
        if (started_) future_.waitForFinished();
    }
    T get()
    {
        if (!started_) return std::move(out_);
        started_ = false;
        if (!detail::RunEventsUntil(QFuture<void>(future_), Input::HeldBack, -1))
            detail::FinishWaiting(QFuture<void>(future_));
        return future_.takeResult();
    }

private:
    T out_{};
    QFuture<T> future_;
    bool started_ = false;
};

}  // namespace platform
