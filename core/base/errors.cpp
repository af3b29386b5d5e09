#include "base/errors.h"

#include <new>

TPlatformError::TPlatformError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}

TPlatformError::TPlatformError(const QString& message, TFileFault fault, const QString& subject)
    : std::runtime_error(message.toStdString()), m_message(message), m_fault(std::move(fault)),
      m_subject(subject.isEmpty() ? m_fault.Path : subject)
{}

QString FailureMessage(const std::exception& failure, const QString& outOfMemory)
{
    if (const auto* platform = dynamic_cast<const TPlatformError*>(&failure))
        return platform->Message();
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return outOfMemory;
    return QString::fromLocal8Bit(failure.what());
}

QString AsSentence(QString text)
{
    if (!text.isEmpty() && !text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?'))
        text += u'.';
    return text;
}

QString JoinSentences(const QString& first, const QString& second)
{
    return AsSentence(first) + u' ' + second;
}
