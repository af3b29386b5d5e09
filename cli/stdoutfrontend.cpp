#include "stdoutfrontend.h"

#include "companionoptions.h"
#include "progressline.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

void WriteLine(std::FILE* stream, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

TStdoutFrontEnd::TStdoutFrontEnd(std::FILE* out, std::FILE* err, QString executablePath)
    : m_out(out), m_err(err), m_executablePath(std::move(executablePath))
{}

void TStdoutFrontEnd::AppendLog(const QString& line)
{
    if (!m_logShown)
        return;
    if (m_progress)
        m_progress->Erase();
    WriteLine(m_out, line);
}

void TStdoutFrontEnd::ShowProgress(TWork work, int done, int total, QStringView camera)
{
    if (m_progress)
        m_progress->Show(work, done, total, camera);
}

void TStdoutFrontEnd::BeforeFileChange()
{
    // Nothing is written when nothing is held.
    std::fflush(m_out);
}

void TStdoutFrontEnd::ShowMessage(const QString& caption, const QString& text)
{
    PrintError(caption + u": "_s + text);
}

void TStdoutFrontEnd::ShowWarning(const QString& text)
{
    PrintError(QString::fromUtf16(kCompanionName) + u": "_s + text);
}

void TStdoutFrontEnd::PrintError(const QString& text)
{
    // Keeps the two streams in the order things happened when they share a terminal or file.
    std::fflush(m_out);
    if (m_progress)
        m_progress->Erase();
    WriteLine(m_err, text);
    std::fflush(m_err);
}

bool TStdoutFrontEnd::FlushOutput()
{
    return std::fflush(m_out) == 0 && !std::ferror(m_out);
}
