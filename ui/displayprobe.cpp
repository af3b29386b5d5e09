/*
 * Finds out whether a window could open, while the program can still print a message. The
 * platforms Qt would try are walked in order, and the first that may work ends the search; only
 * when none does is a message built, from the display named in the environment. Outside Linux the
 * answer is an empty text.
 */
#include "displayprobe.h"

#include "displayservers.h"

#include <QByteArray>
#include <QByteArrayList>

using namespace Qt::StringLiterals;

namespace {

#if defined(Q_OS_LINUX)

// Qt tries the platforms of QT_QPA_PLATFORM in turn; unset, it picks X or Wayland by the
// session, so either answering will do.
bool SomePlatformAnswers(const QByteArray& xDisplay, const QByteArray& waylandDisplay)
{
    QByteArrayList platforms = qgetenv("QT_QPA_PLATFORM").split(';');
    // An unset variable splits into one empty entry; with that dropped the list is empty and the
    // defaults below apply.
    platforms.removeAll(QByteArray());
    if (platforms.isEmpty())
        platforms = {"wayland", "xcb"};
    for (const QByteArray& entry : platforms) {
        // Options may follow a colon: "xcb:a=b" is judged as "xcb".
        const QByteArray name = entry.split(':').constFirst();
        if (name == "xcb") {
            if (!xDisplay.isEmpty() && XDisplayAnswers())
                return true;
        } else if (name.startsWith("wayland")) {
            // The prefix also takes in names such as wayland-egl.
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
