#pragma once

#include <QString>
#include <stdexcept>

// A refusal or failure of the update facility, with a message meant for the person at the desktop.
class UpdateError : public std::runtime_error
{
public:
    explicit UpdateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
