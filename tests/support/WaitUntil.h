// Waits for a condition in a real event loop, at most TimeoutMs. Unlike QTest::qWaitFor, which
// only calls processEvents, a nested QEventLoop inside code under test (a bounded wait for the
// page's answer to a script) then gets its answer as it does in the running program.
#pragma once
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

inline bool waitUntil(const std::function<bool()> &Done, int TimeoutMs)
{
    if (Done()) return true;
    QEventLoop loop;
    QTimer poll, bound;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Done()) loop.quit();
    });
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.setSingleShot(true);
    poll.start(20);
    bound.start(TimeoutMs);
    loop.exec();
    return Done();
}

// Blocks a worker thread (no event loop of its own) until Flag is set, at most 20 s, so that a
// failing test still ends.
inline void waitUntilSet(const std::atomic<bool> &Flag)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Flag.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
