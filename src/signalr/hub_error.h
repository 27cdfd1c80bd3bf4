#pragma once
// The one exception type of the hub client: a failed start, a refused or
// failed invocation, a closed connection. The text is English and safe to log.
#include <QString>
#include <stdexcept>

namespace velkari::signalr {

class HubError : public std::runtime_error {
public:
    explicit HubError(const QString &message, int httpStatus = 0)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_httpStatus(httpStatus)
    {
    }

    QString message() const { return m_message; }
    // The HTTP status of a refused negotiation, 0 otherwise.
    int httpStatus() const { return m_httpStatus; }

private:
    QString m_message;
    int m_httpStatus = 0;
};

} // namespace velkari::signalr
