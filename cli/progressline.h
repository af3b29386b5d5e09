#pragma once

#include "work/frontend.h"

#include <QStringView>

#include <chrono>
#include <cstdio>

// The companion's progress on standard error: on a terminal one line redrawn in place, else
// plain lines at most once a second (for a CI log). Standard output never sees it. A write
// that fails (the reader of a pipe gone) ends the progress, and only the progress.
class TProgressLine
{
public:
    TProgressLine(std::FILE* err, bool inPlace);
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // Called once per item; draws only when the last drawing is old enough.
    void Show(TWork work, int done, int total, QStringView camera);
    // Takes the line off the terminal before anything else is printed there.
    void Erase()
    {
        if (m_drawn)
            EraseNow();
    }

private:
    using TClock = std::chrono::steady_clock;
    void EraseNow();
    // After each drawing: a stream that took none of it is not written again.
    void Drawn(bool written);

    std::FILE* m_err;
    bool m_inPlace;
    bool m_drawn = false;
    bool m_ended = false;
    TClock::duration m_interval;
    TClock::time_point m_last;
};
