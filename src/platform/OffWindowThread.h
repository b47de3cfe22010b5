// Work on a large page's text done off the window's thread while the window goes on answering
// (its repaints and timers; user input waits for the result, as it does during the engine's
// own answer); a small text is done at once.
#pragma once
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <thread>

namespace platform {

template <class F> auto OffWindowThread(qsizetype Size, F Work) -> decltype(Work())
{
    if (Size < (1 << 20)) return Work();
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

}  // namespace platform
