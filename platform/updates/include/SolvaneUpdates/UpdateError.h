#pragma once

#include <QString>
#include <SolvaneUpdates/solvaneupdates_export.h>
#include <stdexcept>

namespace Solvane {

/*!
 * \brief A refusal or failure of the update facility, as earlier releases threw it.
 *
 * Nothing of the library throws it any more: a refused call returns \c false
 * and UpdateFacility::errorString() holds the message. Kept for code that still names it. The
 * message is written for the person at the desktop and says what to change.
 *
 * \deprecated Branch on UpdateFacility::error() instead. Release 3 removes this class.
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
