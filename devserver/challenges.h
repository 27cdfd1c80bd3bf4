#pragma once
// Security challenges: one pending code per (client cookie, purpose), single-use,
// expiring; or, in bot-check mode, the configured "turnstile" token.
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

namespace velkari::devserver {

class Challenges {
public:
    static bool isPurpose(const QString &purpose);

    void setBotCheck(const QString &siteKey, const QString &token);
    bool botCheckEnabled() const { return !m_siteKey.isEmpty(); }
    void setLifetimeSeconds(int seconds) { m_lifetimeSeconds = seconds; }

    // The "data" of GET security-code/{purpose}.
    QJsonObject issue(const QString &clientId, const QString &purpose);
    // Throws HttpError 400 unless the answer fits the pending challenge. A code is
    // consumed by every attempt, right or wrong.
    void verify(const QString &clientId, const QString &purpose, const QString &code, const QString &botToken);

private:
    struct Pending {
        QString code;
        QDateTime expiresAt;
    };
    void prune();

    QHash<QString, Pending> m_pending; // key: clientId + '\n' + purpose
    QString m_siteKey;
    QByteArray m_botToken;
    int m_lifetimeSeconds = 300;
};

} // namespace velkari::devserver
