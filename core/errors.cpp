#include "errors.h"

TPlatformError::TPlatformError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}
