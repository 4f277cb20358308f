#pragma once

#include <QString>
#include <SolvaneUpdates/solvaneupdates_export.h>
#include <stdexcept>

namespace Solvane {

/*!
 * \brief A refusal or failure of the update facility.
 *
 * Thrown by the calls of UpdateFacility that refuse what they are given (a feed address it will
 * not fetch, a check with no feed set, a check interval that is too short). The message is
 * written for the person at the desktop and says what to change.
 */
class SOLVANE_UPDATES_EXPORT UpdateError : public std::runtime_error
{
public:
    /*! Makes an error with \a message, also available as what() in UTF-8. */
    explicit UpdateError(const QString &message);
    ~UpdateError() override;

    /*! What was refused and why, for a person to act on. */
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace Solvane
