#pragma once
// The local development server as a library: what velkari-devserver runs, and
// what other layers' tests start in-process against a temporary directory.
//
// REST lives under baseUrl() + "api/mobile/"; the SignalR hub lives at
// baseUrl() + "hubs/chat" (kHubPath), which GET realtime/config hands out.
#include <QHostAddress>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace velkari::devserver {

inline constexpr const char *kHubPath = "/hubs/chat";

class ServerCore;

class DevServer {
public:
    struct Options {
        QString dataDir; // SQLite database, uploads and outbox.log
        QHostAddress host = QHostAddress::LocalHost;
        quint16 port = 0; // 0: any free port
        int accessTtlSeconds = 15 * 60;
        // Reuse of a rotated refresh token ends that session at once (as servers
        // that take it for theft do); by default a reuse within 30 s is allowed.
        bool strictRefresh = false;
        QString botCheckSiteKey; // non-empty: challenges name "turnstile"
        QString botCheckToken; // the bot-check token that is accepted
        int maxUploadMb = 10;
        bool seedDemo = false;
        QString demoPassword; // empty with seedDemo: generated
    };

    struct CreatedUser {
        qint64 id = 0;
        QString velkariCode;
    };

    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Opens (and migrates) the database, seeds when asked, and listens.
    bool start(QString *error = nullptr);
    quint16 port() const;
    QUrl baseUrl() const; // "http://host:port/"
    QUrl hubUrl() const; // baseUrl() + "hubs/chat"
    const Options &options() const;

    // Set after start() with seedDemo: the demo accounts' e-mails and password.
    QStringList demoEmails() const;
    QString demoPassword() const;

    // Test conveniences. Users made here are confirmed and may sign in at once;
    // role is "" for a plain user, "Admin" or "SuperAdmin". id 0 when it failed
    // (for example an e-mail that exists already).
    CreatedUser createUser(const QString &email, const QString &password, const QString &name,
                           const QString &nickname = {}, const QString &role = {});
    bool makeFriends(qint64 userA, qint64 userB);
    // A direct text message stored and announced on the hub as if the sender
    // had posted it; its id, 0 when refused.
    qint64 sendTextMessage(qint64 senderId, qint64 receiverId, const QString &content);
    // The newest confirmation or reset token written to outbox.log for the e-mail
    // (kind "confirm-email" or "reset-password"; empty kind: either).
    std::optional<QString> latestOutboxToken(const QString &email, const QString &kind = {}) const;
    // How many invocations of the hub method arrived so far, answered or refused.
    int hubInvocations(const QString &method) const;

private:
    std::unique_ptr<ServerCore> m_core;
};

} // namespace velkari::devserver
