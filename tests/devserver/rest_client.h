#pragma once
// A small synchronous HTTP client for the development-server tests: real
// QNetworkAccessManager requests, the server's cookie kept like the desktop client
// keeps it, bearer token, JSON and multipart bodies.
#include "dev_server.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>

namespace velkari::devserver::test {

struct Response {
    int status = 0;
    QByteArray body;
    QJsonObject json; // the envelope, when the body is one
    QList<QPair<QByteArray, QByteArray>> headers;

    bool success() const { return json.value(QStringLiteral("success")).toBool(); }
    QString message() const { return json.value(QStringLiteral("message")).toString(); }
    QJsonValue data() const { return json.value(QStringLiteral("data")); }
    QJsonObject object() const { return data().toObject(); }
    QByteArray header(const QByteArray &name) const;
};

struct Part {
    Part(QString n, QByteArray v, QString f = {})
        : name(std::move(n))
        , value(std::move(v))
        , fileName(std::move(f))
    {
    }
    QString name;
    QByteArray value;
    QString fileName; // non-empty: a file part
};

class RestClient {
public:
    explicit RestClient(QUrl base);

    Response get(const QString &path);
    Response del(const QString &path);
    Response post(const QString &path, const QJsonObject &body = {});
    Response patch(const QString &path, const QJsonObject &body);
    Response postForm(const QString &path, const QList<Part> &parts);
    // Sends the bytes as they are, for malformed bodies.
    Response raw(const QByteArray &method, const QString &path, const QByteArray &contentType, const QByteArray &body);
    // An absolute address or a path below the API (the form the server hands out).
    Response download(const QString &urlOrPath);

    QJsonObject challenge(const QString &purpose);
    // Signs in with a fresh security code; gives the login response.
    Response login(const QString &email, const QString &password);

    QString token;
    QString refreshToken;
    QByteArray cookie;
    QJsonObject user;

private:
    Response send(const QByteArray &method, const QUrl &url, const QByteArray &contentType, const QByteArray &body,
                  class QHttpMultiPart *multipart = nullptr);
    QUrl api(const QString &path) const;

    QUrl m_base;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

// One in-process server on a temporary directory, with helpers to make signed-in users.
struct ServerFixture {
    explicit ServerFixture(const QString &dataDir, DevServer::Options options = {});
    std::unique_ptr<DevServer> server;

    struct SignedIn {
        std::unique_ptr<RestClient> client;
        DevServer::CreatedUser user;
    };
    SignedIn signUp(const QString &name, const QString &role = {});
};

QByteArray tinyPng();

} // namespace velkari::devserver::test
