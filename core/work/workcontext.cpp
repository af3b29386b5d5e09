/*
 * Builds the one-time warning about a refused thread and limits the configured call depth to the
 * descriptors available.
 */
#include "work/workcontext.h"

#include "fs/storage.h"
#include "work/frontend.h"

#include <QString>

#include <utility>

std::function<void()> TWorkContext::ThreadRefusedNotice() const
{
    // The closure keeps this, so the context must outlive every copy.
    return [this] {
        if (std::exchange(m_threadRefusedTold, true))
            return;
        m_frontEnd.ShowWarning(QStringLiteral(
            "The system refused to start another thread (a limit of processes or memory): the "
            "work goes on with the threads it has, or on one."));
    };
}

int TWorkContext::IoDepthForJob() const
{
    return CallsInFlightForDescriptors(m_ioDepth);
}
