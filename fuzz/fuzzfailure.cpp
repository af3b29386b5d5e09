/*
 * Prints the reason to stderr and flushes it before aborting, so the message is not lost.
 */
#include "fuzzfailure.h"

#include <cstdio>
#include <cstdlib>

void FuzzFailure(const char* what, const QString& detail)
{
    std::fprintf(stderr, "FUZZ FAILURE: %s %s\n", what, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}
