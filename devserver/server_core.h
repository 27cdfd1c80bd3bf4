#pragma once
// Everything one running server holds, shared by the route files and the hub.
#include "challenges.h"
#include "database.h"
#include "dev_server.h"
#include "file_store.h"
#include "http_types.h"
#include "outbox.h"
#include "router.h"

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

namespace velkari::devserver {

class HttpFront;
class Hub;
struct FormPart;
struct FormData;

class ServerCore {
public:
    explicit ServerCore(DevServer::Options options);
    ~ServerCore();

    bool start(QString *error);
    QUrl baseUrl() const;
    QUrl hubUrlFor(const Request &request) const;

    DevServer::Options options;
    Database db;
    Challenges challenges;
    Outbox outbox;
    FileStore files;
    Router router;
    std::unique_ptr<Hub> hub;
    std::unique_ptr<HttpFront> http;
    QStringList demoEmails;
    QString demoPassword;

    static qint64 nowMs();
    static QString isoUtc(qint64 ms);

    // Sessions and tokens.
    AuthUser authenticateBearer(const QString &token) const; // throws HttpError 401/403
    static QString bearerOf(const Request &request);
    QJsonObject issueTokens(qint64 sessionId);
    qint64 createSession(qint64 userId, const QString &platform, const QString &deviceName);

    // Users.
    QString newUserCode();
    qint64 insertUser(const QString &email, const QString &passwordHash, const QString &name, const QString &nickname,
                      const QString &gender, std::optional<int> age, const QString &role, bool confirmed,
                      const QString &photoFile);
    qint64 userIdByCode(const QString &code); // throws 404
    bool isBlockedEitherWay(qint64 a, qint64 b);
    bool isMember(qint64 groupId, qint64 userId);
    void requireMember(qint64 groupId, qint64 userId); // 404 for no group, 403 for no membership
    QString displayNameOf(qint64 userId);
    QString codeOf(qint64 userId);
    QString passwordHash(const QString &password); // cached per password for seeding and tests

    // Uploads: checks the size cap, stores, gives the stored record.
    StoredUpload storeUpload(const FormPart &part);
    FormData readForm(const Request &request) const;

    // Realtime: a "RefreshRequested" change to each user.
    void requestRefresh(const QList<qint64> &userIds, const QString &reason, qint64 groupId = 0);
    QList<qint64> memberIds(qint64 groupId);

private:
    void registerRoutes();
    QHash<QString, QString> m_hashCache; // password digest -> Argon2 string
    quint16 m_port = 0;
};

} // namespace velkari::devserver
