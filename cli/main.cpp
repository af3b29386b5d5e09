#include "companion.h"
#include "fs/defaultfilesystem.h"
#include "outputflusher.h"
#include "work/stoprequest.h"
#include "work/systemsignals.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    PassOutputAsIs();
    static TStopRequest stop;
    StopOnSignals(stop);

    // A terminal shows each line as it comes. Elsewhere a large catalogue prints a line per
    // entry: they are buffered instead of written each alone, flushed often enough that a
    // signal or a kill loses nothing of note, and before each file a batch changes, so that
    // no changed file lacks its line.
    static char outputBuffer[1 << 20];
    std::unique_ptr<TOutputFlusher> flusher;
    if (IsTerminal(stdout)) {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
    } else {
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
        flusher = std::make_unique<TOutputFlusher>(stdout, &stop);
    }

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    TDefaultFileSystem fileSystem;
    const int status = RunCompanion(arguments, QCoreApplication::applicationFilePath(), stdout,
                                    stderr, fileSystem, &stop);
    flusher.reset();
    std::fflush(stdout);
    return status;
}
