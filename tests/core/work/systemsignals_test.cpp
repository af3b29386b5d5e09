// The first signal asks the work in hand to stop; whoever sends another has stopped waiting,
// whichever kind it is, and the process must end at once.
#include "work/stoprequest.h"
#include "work/systemsignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TSecondSignalCase
{
    const char* What;
    bool Window; // the window's watch rather than the companion's
    int First;
    int Second;
};

struct TChildEnd
{
    bool LivedOnFirst = false;
    int KilledBy = 0; // 0: it exited
};

// Runs the two signals in a child, which may take only calls that are safe after a fork.
TChildEnd SendTwo(const TSecondSignalCase& c)
{
    int report[2];
    if (::pipe(report) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        TStopRequest stop;
        if (c.Window)
            WatchCloseSignals(stop);
        else
            StopOnSignals(stop);
        std::raise(c.First);
        const char asked = stop.Reason() == c.First ? 1 : 0;
        [[maybe_unused]] const ssize_t n = ::write(report[1], &asked, 1);
        std::raise(c.Second);
        ::_exit(0);
    }
    ::close(report[1]);
    char asked = 0;
    TChildEnd end;
    end.LivedOnFirst = ::read(report[0], &asked, 1) == 1 && asked == 1;
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    end.KilledBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

TEST(SystemSignals, TheFirstSignalAsksAndASecondOfAnyKindEndsAtOnce)
{
    const TSecondSignalCase cases[] = {
        {"companion: Ctrl+C twice", false, SIGINT, SIGINT},
        {"companion: hang-up, then Ctrl+C", false, SIGHUP, SIGINT},
        {"companion: termination, then hang-up", false, SIGTERM, SIGHUP},
        {"window: termination twice", true, SIGTERM, SIGTERM},
        {"window: hang-up, then termination", true, SIGHUP, SIGTERM},
    };
    for (const TSecondSignalCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TChildEnd end = SendTwo(c);
        EXPECT_TRUE(end.LivedOnFirst) << "the first signal must only ask";
        EXPECT_EQ(end.KilledBy, c.Second);
    }
}

} // namespace
