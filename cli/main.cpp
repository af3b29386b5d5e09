#include "companion.h"
#include "filesystem.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);

    // A large catalogue prints a line per entry: buffer them instead of writing each alone.
    static char outputBuffer[1 << 20];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    TFileSystem fileSystem;
    const int status = RunCompanion(arguments, QCoreApplication::applicationFilePath(), stdout,
                                    stderr, fileSystem);
    std::fflush(stdout);
    return status;
}
