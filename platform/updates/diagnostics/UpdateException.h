#pragma once

#include <QString>
#include <stdexcept>

// A refusal or failure inside the library, with its message for the person at the desktop, which
// says what to change. Never thrown across the library's boundary: the facility turns it into a
// false return and errorString(), the engine into the "error" event.
class UpdateException : public std::runtime_error
{
public:
    explicit UpdateException(const QString &message);
    ~UpdateException() override;

    QString message() const { return m_message; }

private:
    QString m_message;
};
