#pragma once

#include <sys/types.h>

#include <vector>

// Other work on the machine while the timings run: processes that spin on a core each, at the
// priority a user's other programs have, until this object goes (or the benchmark ends).
class TBusyLoad
{
public:
    explicit TBusyLoad(int processes);
    ~TBusyLoad();
    TBusyLoad(const TBusyLoad&) = delete;
    TBusyLoad& operator=(const TBusyLoad&) = delete;

private:
    std::vector<pid_t> m_children;
};
