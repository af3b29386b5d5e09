/*
 * Starts a program by fork and execv and polls it, so that the caller can act while it runs.
 */
#include "childprogram.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int RunProgram(const QString& program, const QStringList& arguments, int out, int err,
               const std::function<void()>& whileRunning)
{
    QList<QByteArray> argv8{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        argv8.append(argument.toUtf8());
    // These pointers lead into argv8, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (QByteArray& argument : argv8)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        // Reached only if execv fails; _Exit skips the exit handlers and stream buffers copied
        // from the parent.
        std::_Exit(127);
    }
    int status = -1;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        whileRunning();
        ::usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
