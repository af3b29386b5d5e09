#include "brokenpipe.h"

#include "work/stoprequest.h"
#include "work/systemsignals.h"

#include <cerrno>

bool StopIfReaderGone(bool written, TStopRequest* stop)
{
    if (written || errno != EPIPE)
        return false;
    // A stop asked for already (Ctrl+C) keeps its reason.
    if (stop)
        stop->RequestFirst(kBrokenPipeSignal);
    return true;
}
