#include "stdoutfrontend.h"

#include "base/logline.h"
#include "brokenpipe.h"
#include "companionoptions.h"
#include "progressline.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// True when the whole line was taken.
bool WriteLine(std::FILE* stream, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append('\n');
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
}

} // namespace

TStdoutFrontEnd::TStdoutFrontEnd(std::FILE* out, std::FILE* err, QString executablePath,
                                 TStopRequest* stop)
    : m_out(out), m_err(err), m_executablePath(std::move(executablePath)), m_stop(stop)
{}

void TStdoutFrontEnd::Written(bool ok)
{
    if (StopIfReaderGone(ok, m_stop))
        m_outBroken = true;
}

void TStdoutFrontEnd::AppendLog(const QString& line)
{
    if (!m_logShown)
        return;
    if (m_progress)
        m_progress->Erase();
    Written(WriteLine(m_out, EscapedLogLine(line)));
}

void TStdoutFrontEnd::ShowProgress(TWork work, int done, int total, QStringView camera)
{
    if (m_progress)
        m_progress->Show(work, done, total, camera);
}

void TStdoutFrontEnd::BeforeFileChange()
{
    // Nothing is written when nothing is held.
    Written(std::fflush(m_out) == 0);
}

QString TStdoutFrontEnd::ScanAgainHint() const
{
    return u"run "_s + QString::fromUtf16(kCompanionName) + u" without --all or --update"_s;
}

void TStdoutFrontEnd::ShowMessage(const QString& caption, const QString& text)
{
    PrintError(caption + u": "_s + text);
}

void TStdoutFrontEnd::ShowWarning(const QString& text)
{
    PrintError(QString::fromUtf16(kCompanionName) + u": "_s + EscapedLogLine(text));
}

void TStdoutFrontEnd::PrintError(const QString& text)
{
    // Keeps the two streams in the order things happened when they share a terminal or file.
    Written(std::fflush(m_out) == 0);
    if (m_progress)
        m_progress->Erase();
    WriteLine(m_err, text);
    std::fflush(m_err);
}

bool TStdoutFrontEnd::FlushOutput()
{
    const bool flushed = std::fflush(m_out) == 0;
    Written(flushed);
    return flushed && !std::ferror(m_out);
}
