// Work on a large page's text done off the window's thread while the window goes on answering
// (its repaints and timers; user input waits for the result, as it does during the engine's
// own answer); a small text is done at once.
#pragma once
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <chrono>
#include <future>
#include <thread>

namespace platform {

// Below this size a text's work is done at once: a thread would cost more than it spares.
constexpr qsizetype kOffWindowFrom = qsizetype(1) << 20;

template <class F> auto OffWindowThread(qsizetype Size, F Work) -> decltype(Work())
{
    if (Size < kOffWindowFrom) return Work();
    decltype(Work()) out;
    QEventLoop loop;
    std::thread worker([&] {
        out = Work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return out;
}

// The same work begun now and taken later, so that it runs beside what the window's thread
// does meanwhile (a page's own readings while the engine loads it). get() lets the window's
// events run while it waits; a task never taken is waited for where it ends, so what its work
// refers to must outlive it.
template <class T> class OffWindowTask {
public:
    template <class F> OffWindowTask(qsizetype Size, F Work)
    {
        if (Size < kOffWindowFrom)
            out_ = Work();
        else
            future_ = std::async(std::launch::async, std::move(Work));
    }
    T get()
    {
        if (!future_.valid()) return std::move(out_);
        while (future_.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return future_.get();
    }

private:
    T out_{};
    std::future<T> future_;
};

}  // namespace platform
