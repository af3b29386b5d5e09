#pragma once

#include <chrono>
#include <ctime>
#include <sys/resource.h>

// Wall-clock and CPU time of the calling thread. The CPU time does not count the time spent
// waiting for a core, so it stays comparable while others load the machine.
struct TTiming
{
    double Wall = 0;
    double Cpu = 0;
    double Kernel = 0; // the part of Cpu spent in the kernel
};

class TStopwatch
{
public:
    TStopwatch()
        : m_wall(std::chrono::steady_clock::now()), m_cpu(ThreadCpu()), m_kernel(ThreadKernel())
    {}

    TTiming Elapsed() const
    {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count(),
                ThreadCpu() - m_cpu, ThreadKernel() - m_kernel};
    }

private:
    static double ThreadKernel()
    {
        rusage usage{};
        ::getrusage(RUSAGE_THREAD, &usage);
        return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    }

    static double ThreadCpu()
    {
        timespec ts{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }

    std::chrono::steady_clock::time_point m_wall;
    double m_cpu;
    double m_kernel;
};
