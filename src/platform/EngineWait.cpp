#include "platform/EngineWait.h"
#include "platform/TWebbrowser.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {
QEventLoop::ProcessEventsFlags flagsFor(Input In)
{
    return In == Input::HeldBack ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
}

bool programEnding() { return TWebbrowser::terminating() || QCoreApplication::closingDown(); }
}  // namespace

EngineWait::EngineWait(Input In, int BoundMs) : in_(In), boundMs_(BoundMs) {}

bool EngineWait::ended(WaitEnd &End) const
{
    // A stop comes first: it may be the end of what the condition reads.
    if (stopped_) End = WaitEnd::Stopped;
    else if (done_ && done_()) End = WaitEnd::Done;
    else if (programEnding() || (stop_ && stop_())) End = WaitEnd::Stopped;
    else if (boundPassed_) End = WaitEnd::Bound;
    else return false;
    return true;
}

void EngineWait::look()
{
    WaitEnd end;
    if (running_ && !stopped_ && ended(end)) loop_.quit();
}

void EngineWait::stop()
{
    stopped_ = true;
    if (running_) loop_.quit();
}

WaitEnd EngineWait::run(const std::function<bool()> &Done, const std::function<bool()> &Stop)
{
    done_ = Done;
    stop_ = Stop;
    WaitEnd end = WaitEnd::Bound;
    if (ended(end) || !QCoreApplication::instance()) return end;
    QTimer bound, poll;
    bound.setSingleShot(true);
    // A coarse timer may end the wait early.
    bound.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bound, &QTimer::timeout, &loop_, [this] {
        boundPassed_ = true;
        loop_.quit();
    });
    QObject::connect(&poll, &QTimer::timeout, &loop_, [this] { look(); });
    bound.start(std::max(boundMs_, 0));
    poll.start(pollMs_);
    running_ = true;
    loop_.exec(flagsFor(in_));
    running_ = false;
    // A loop ended from outside (the program's exit) with nothing else ended is a stop.
    return ended(end) ? end : WaitEnd::Stopped;
}

void RunPendingEvents(Input In, bool WaitForMore)
{
    QCoreApplication::processEvents(WaitForMore ? flagsFor(In) | QEventLoop::WaitForMoreEvents : flagsFor(In));
}

}  // namespace platform
