/*
 * Builds the base error, with the message as UTF-8 for what() and as a QString for Message().
 */
#include "errors.h"

TPlatformError::TPlatformError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}

// m_fault is declared before m_subject, so it already holds the path when an empty subject falls
// back on it.
TPlatformError::TPlatformError(const QString& message, TFileFault fault, const QString& subject)
    : std::runtime_error(message.toStdString()), m_message(message), m_fault(std::move(fault)),
      m_subject(subject.isEmpty() ? m_fault.Path : subject)
{}
