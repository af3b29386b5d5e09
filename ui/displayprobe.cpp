#include "displayprobe.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cstring>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#if defined(Q_OS_LINUX)

// Connects to the X server named by DISPLAY the way Qt's xcb plugin does, authorisation
// included. libxcb is loaded at run time: without it Qt could not reach X either.
bool XDisplayAnswers()
{
    void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb)
        return false;
    using TConnect = void* (*)(const char*, int*);
    using TConnectionHasError = int (*)(void*);
    using TDisconnect = void (*)(void*);
    const auto connect = reinterpret_cast<TConnect>(dlsym(xcb, "xcb_connect"));
    const auto hasError =
        reinterpret_cast<TConnectionHasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<TDisconnect>(dlsym(xcb, "xcb_disconnect"));
    bool answers = false;
    if (connect && hasError && disconnect) {
        void* connection = connect(nullptr, nullptr);
        answers = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    dlclose(xcb);
    return answers;
}

// A Wayland compositor listens on a socket in the runtime folder, or on an absolute path.
bool WaylandDisplayAnswers(const QByteArray& display)
{
    QByteArray path = display;
    if (!path.startsWith('/')) {
        const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
        if (runtimeDir.isEmpty())
            return false;
        path = runtimeDir + '/' + path;
    }
    sockaddr_un address{};
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// Qt tries the platforms of QT_QPA_PLATFORM in turn; unset, it picks X or Wayland by the
// session, so either answering will do.
bool SomePlatformAnswers(const QByteArray& xDisplay, const QByteArray& waylandDisplay)
{
    QByteArrayList platforms = qgetenv("QT_QPA_PLATFORM").split(';');
    platforms.removeAll(QByteArray());
    if (platforms.isEmpty())
        platforms = {"wayland", "xcb"};
    for (const QByteArray& entry : platforms) {
        const QByteArray name = entry.split(':').constFirst();
        if (name == "xcb") {
            if (!xDisplay.isEmpty() && XDisplayAnswers())
                return true;
        } else if (name.startsWith("wayland")) {
            if (!waylandDisplay.isEmpty() && WaylandDisplayAnswers(waylandDisplay))
                return true;
        } else {
            // offscreen, minimal, vnc, eglfs...: not ours to judge.
            return true;
        }
    }
    return false;
}

#endif

} // namespace

QString UnreachableDisplayMessage(const QString& companionPath)
{
#if defined(Q_OS_LINUX)
    const QByteArray xDisplay = qgetenv("DISPLAY");
    const QByteArray waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    if (SomePlatformAnswers(xDisplay, waylandDisplay))
        return {};
    const QString advice =
        u": run the headless companion instead, e.g. %1 --help"_s.arg(companionPath);
    if (!xDisplay.isEmpty())
        return u"Cannot reach the display \"%1\""_s.arg(QString::fromLocal8Bit(xDisplay)) + advice;
    if (!waylandDisplay.isEmpty())
        return u"Cannot reach the Wayland display \"%1\""_s.arg(
                   QString::fromLocal8Bit(waylandDisplay)) +
               advice;
    return u"No display available"_s + advice;
#else
    Q_UNUSED(companionPath);
    return {};
#endif
}
