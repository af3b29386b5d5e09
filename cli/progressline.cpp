#include "progressline.h"

#include "companionoptions.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace {

// Keeps the line within an ordinary terminal's width, where \r could not redraw it.
constexpr qsizetype kCameraWidth = 24;

} // namespace

TProgressLine::TProgressLine(std::FILE* err, bool inPlace)
    : m_err(err), m_inPlace(inPlace),
      m_interval(inPlace ? TClock::duration(std::chrono::milliseconds(100))
                         : TClock::duration(std::chrono::seconds(1))),
      m_last(TClock::now() - m_interval)
{}

TProgressLine::~TProgressLine()
{
    Erase();
}

void TProgressLine::Show(TWork work, int done, int total, QStringView camera)
{
    const TClock::time_point now = TClock::now();
    if (m_ended || now - m_last < m_interval)
        return;
    m_last = now;
    QString text = QString::fromUtf16(WorkName(work)) + u": "_s;
    if (total > 0)
        text += u"%1 of %2 (%3%)"_s.arg(done).arg(total).arg(qint64(done) * 100 / total);
    else
        text += u"%1 folders found"_s.arg(done);
    if (!camera.isEmpty()) {
        text += u", "_s;
        text += camera.size() > kCameraWidth ? camera.first(kCameraWidth) : camera;
    }
    const QByteArray bytes = text.toUtf8();
    int written = 0;
    if (m_inPlace) {
        // Back to the line's start, the new text, the rest of the old one cleared.
        written = std::fprintf(m_err, "\r%s\033[K", bytes.constData());
        m_drawn = true;
    } else {
        written = std::fprintf(m_err, "%s: %s\n", qPrintable(QString::fromUtf16(kCompanionName)),
                               bytes.constData());
    }
    Drawn(written >= 0 && std::fflush(m_err) == 0);
}

void TProgressLine::EraseNow()
{
    m_drawn = false;
    Drawn(std::fputs("\r\033[K", m_err) >= 0 && std::fflush(m_err) == 0);
}

void TProgressLine::Drawn(bool written)
{
    if (written)
        return;
    m_ended = true;
    m_drawn = false;
}
