/*
 * Keeps the message twice: as UTF-8 for what() and as the QString.
 */
#include <SolvaneUpdates/UpdateError.h>

namespace Solvane {

UpdateError::UpdateError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

UpdateError::~UpdateError() = default;

} // namespace Solvane
