#include "errors.h"

TPlatformError::TPlatformError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}

TPlatformError::TPlatformError(const QString& message, const QString& path, const QString& reason)
    : std::runtime_error(message.toStdString()), m_message(message), m_path(path), m_reason(reason)
{}
