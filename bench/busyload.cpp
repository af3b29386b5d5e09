#include "busyload.h"

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TBusyLoad::TBusyLoad(int processes)
{
    for (int i = 0; i < processes; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            // Ends with the benchmark, however that ends; spins at the priority of an
            // ordinary program, below the one the benchmark may have raised itself to.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::setpriority(PRIO_PROCESS, 0, 0);
            volatile unsigned long spin = 0;
            while (true)
                spin = spin + 1;
        }
        if (child > 0)
            m_children.push_back(child);
    }
}

TBusyLoad::~TBusyLoad()
{
    for (const pid_t child : m_children)
        ::kill(child, SIGKILL);
    for (const pid_t child : m_children)
        ::waitpid(child, nullptr, 0);
}
