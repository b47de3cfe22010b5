// The one way the window's thread waits on the engine or on the network it reaches through
// it (a page's load, a script's answer, an editor's document, an echo's answer): it runs the
// window's events until what it waits for is there, under the input rule of OffWindowThread.h.
// Input::HeldBack where the engine alone is waited for (its answers, a blank document);
// Input::Taken where the wait is on the outside and its stop must stay in reach, and then its
// caller refuses to begin it again meanwhile.
//
// Every wait has a bound and a stop: the bound is given; the program's end stops every wait,
// and a caller may give a stop of its own. What it waits for is a condition, looked at again
// whenever a signal named for it comes (wakeOn), when look() is called, and a few times a
// second for conditions no signal tells of.
#pragma once
#include "platform/OffWindowThread.h"

#include <QEventLoop>
#include <QObject>
#include <functional>

namespace platform {

enum class WaitEnd { Done, Bound, Stopped };

class EngineWait {
public:
    EngineWait(Input In, int BoundMs);
    EngineWait(const EngineWait &) = delete;
    EngineWait &operator=(const EngineWait &) = delete;

    // Each Signal of Sender, and Sender's end, looks at the condition again.
    template <class S, class Signal> void wakeOn(const S *Sender, Signal Sig)
    {
        QObject::connect(Sender, Sig, &loop_, [this] { look(); });
        QObject::connect(Sender, &QObject::destroyed, &loop_, [this] { look(); });
    }
    // How often conditions are looked at without a signal (50 ms unless set).
    void pollEvery(int Ms) { pollMs_ = Ms; }
    // Looks at the condition now (from a callback that is not a signal).
    void look();
    // Ends the wait as stopped, from a handler that runs during it; the condition is not looked
    // at again (what it reads may be going).
    void stop();

    // Waits until Done gives true, the bound passes, Stop (when given) gives true, stop() is
    // called or the program ends. Done is looked at before the bound and the caller's stop, so
    // a wait whose condition holds already ends at once.
    WaitEnd run(const std::function<bool()> &Done, const std::function<bool()> &Stop = {});

private:
    bool ended(WaitEnd &End) const;

    Input in_;
    int boundMs_;
    int pollMs_ = 50;
    bool running_ = false, stopped_ = false, boundPassed_ = false;
    std::function<bool()> done_, stop_;
    QEventLoop loop_;
};

// Lets what is queued for the window run once: repaints, timers and queued calls, and the
// user's input only when In is Input::Taken (a long task's own pump between its steps, whose
// stop button must be heard). With WaitForMore it first sleeps until something is queued.
void RunPendingEvents(Input In, bool WaitForMore = false);

}  // namespace platform
