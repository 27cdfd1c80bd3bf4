#pragma once
// The failures a server call can end in. An ApiException carries a Turkish text
// that screens show unchanged; anything else is shown with a generic text.
#include <QNetworkReply>
#include <QString>
#include <exception>
#include <optional>

namespace velkari {

class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt)
        : m_message(std::move(message))
        , m_statusCode(statusCode)
        , m_what(m_message.toUtf8())
    {
    }
    QString message() const { return m_message; }
    std::optional<int> statusCode() const { return m_statusCode; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    QByteArray m_what;
};

// The request never produced an HTTP answer (refused connection, DNS, TLS, abort).
class TransportException : public std::exception {
public:
    TransportException(QString message, QNetworkReply::NetworkError error)
        : m_message(std::move(message))
        , m_error(error)
        , m_what(m_message.toUtf8())
    {
    }
    QString message() const { return m_message; }
    QNetworkReply::NetworkError networkError() const { return m_error; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QNetworkReply::NetworkError m_error;
    QByteArray m_what;
};

// The caller aborted the request (a cancelled upload). Neither the server nor
// the network failed: nothing signs out, retries or reports an error for it.
class RequestAborted : public std::exception {
public:
    const char *what() const noexcept override { return "The request was aborted by its caller"; }
};

// A successful answer whose body is not JSON: the server broke the contract.
class ResponseFormatException : public std::exception {
public:
    explicit ResponseFormatException(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Texts shown for failures that are not an ApiException.
inline QString genericControllerErrorText()
{
    return QStringLiteral("Bir sorun oluştu. Lütfen tekrar dene.");
}
inline QString genericScreenErrorText()
{
    return QStringLiteral("İşlem tamamlanamadı. Lütfen tekrar dene.");
}

} // namespace velkari
