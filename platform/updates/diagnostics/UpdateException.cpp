/*
 * Keeps the message as UTF-8 for what() and unconverted for message().
 */
#include "UpdateException.h"

UpdateException::UpdateException(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

UpdateException::~UpdateException() = default;
