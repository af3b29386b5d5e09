#pragma once

#include "work/stoprequest.h"

#include <functional>

class TFrontEnd;
class TFileSystem;

// What the parts of the core share for one run of the tool: the front end they report to,
// the file system they go through, the stop request long work looks at, and how many
// file-system calls it keeps in flight. The core owns one and lends it to each part.
class TWorkContext
{
public:
    TWorkContext(TFrontEnd& frontEnd, TFileSystem& fileSystem)
        : m_frontEnd(frontEnd), m_fileSystem(fileSystem)
    {}

    TFrontEnd& FrontEnd() const { return m_frontEnd; }
    TFileSystem& FileSystem() const { return m_fileSystem; }

    // Long work looks at the request between items; none means it always runs to the end.
    void SetStopRequest(const TStopRequest* stop) { m_stop = stop; }
    bool StopRequested() const { return m_stop && m_stop->IsRequested(); }
    // For work that looks at the request inside its long loops, and for the reason it gives.
    const TStopRequest* StopRequest() const { return m_stop; }

    // How many file-system calls the scans and batches keep in flight at once; 1 makes every
    // call in turn on the calling thread. Whatever the depth, the log, the files and the
    // errors come out as they do at 1.
    void SetIoDepth(int depth) { m_ioDepth = depth < 1 ? 1 : depth; }
    int IoDepth() const { return m_ioDepth; }
    // The depth as far as the process's limit of open files allows it now, for a job about
    // to start.
    int IoDepthForJob() const;

    // What a pool calls when the system refuses it a thread: a warning, once per run of the
    // tool, since the limit holds for all the work that follows.
    std::function<void()> ThreadRefusedNotice() const;

private:
    TFrontEnd& m_frontEnd;
    TFileSystem& m_fileSystem;
    const TStopRequest* m_stop = nullptr;
    int m_ioDepth = 1;
    mutable bool m_threadRefusedTold = false;
};
