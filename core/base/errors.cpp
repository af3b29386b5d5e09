#include "base/errors.h"

TPlatformError::TPlatformError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}

TPlatformError::TPlatformError(const QString& message, TFileFault fault, const QString& subject)
    : std::runtime_error(message.toStdString()), m_message(message), m_fault(std::move(fault)),
      m_subject(subject.isEmpty() ? m_fault.Path : subject)
{}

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
