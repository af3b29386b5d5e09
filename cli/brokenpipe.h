#pragma once

class TStopRequest;

// What a failed write to standard output means when its reader has gone (a pipe into
// `head`, a closed viewer): nobody reads what the run does any more, so it is asked to stop
// after the file in hand, as a signal would, with kBrokenPipeSignal. Call it right after the
// write or flush, while errno is still the one it set; written tells whether it succeeded.
// True when the write failed because the reader has gone.
bool StopIfReaderGone(bool written, TStopRequest* stop);
