// A write killed at every step: Work runs in a child process that SIGKILLs itself at the Nth
// step of its whole-file writes (the steps SetWriteStepHook reports), for N = 1, 2, ... until
// a child runs to its end. After each child, Check looks at what it left (Step is the step it
// was killed at, 0 for the child that ended). Returns the number of steps the work has.
#pragma once
#include "base/FileUtils.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace killsteps {
inline int &target()
{
    static int t = 0;
    return t;
}
inline int &seen()
{
    static int s = 0;
    return s;
}
inline void hook(const char *)
{
    if (++seen() == target()) ::raise(SIGKILL);
}
} // namespace killsteps

inline int killAtEveryStep(const std::function<void()> &Work, const std::function<void(int Step)> &Check)
{
    for (int step = 1; step < 1000; ++step) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(30); // a child that hangs dies anyway, and the test fails below
            killsteps::target() = step;
            killsteps::seen() = 0;
            SetWriteStepHook(killsteps::hook);
            Work();
            ::_exit(0);
        }
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return 0;
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!ended && !killed) {
            ADD_FAILURE() << "the child neither ended nor was killed at step " << step;
            return 0;
        }
        SCOPED_TRACE(ended ? std::string("the write that ran to its end") : "killed at step " + std::to_string(step));
        Check(ended ? 0 : step);
        if (ended) return step - 1;
    }
    ADD_FAILURE() << "the work never ended";
    return 0;
}
