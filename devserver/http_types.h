#pragma once
// What a route handler sees of a request and gives back, and the error it throws.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <optional>

namespace velkari::devserver {

// Thrown by handlers; the router turns it into an envelope with this status.
struct HttpError {
    int status;
    QString message;
};

struct AuthUser {
    qint64 id = 0;
    QString code;
    QString role;
    qint64 sessionId = 0;
    bool isAdmin() const { return role == QLatin1String("Admin") || role == QLatin1String("SuperAdmin"); }
    bool isSuperAdmin() const { return role == QLatin1String("SuperAdmin"); }
};

struct Request {
    QByteArray method; // "GET", "POST", ...
    QString path; // below /api/mobile/, decoded per segment
    QStringList params; // the placeholders a route captured
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString clientId; // the security-challenge cookie
    QString host; // the Host header when it is a plain authority
    std::optional<AuthUser> user;

    QByteArray header(const QByteArray &name) const;
    qint64 intParam(int index) const { return params.value(index).toLongLong(); }
    const AuthUser &me() const { return *user; }
    // The body as a JSON object; 400 when it is not one (an empty body is {}).
    QJsonObject jsonBody() const;
};

struct Reply {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static Reply envelope(int status, bool success, const QString &message, const QJsonValue &data = QJsonValue::Null);
    static Reply ok(const QString &message, const QJsonValue &data = QJsonValue::Null)
    {
        return envelope(200, true, message, data);
    }
    static Reply error(int status, const QString &message) { return envelope(status, false, message); }
};

// Field helpers for JSON bodies: absent or null gives the fallback; a wrong type is a 400.
QString jsonText(const QJsonObject &body, const QString &key, const QString &fallback = {});
std::optional<qint64> jsonInt(const QJsonObject &body, const QString &key);

} // namespace velkari::devserver
