#pragma once
// Where the per-user key that seals stored credentials comes from.
#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace velkari {

struct SessionKey {
    QByteArray key; // empty when none could be had
    QString failure; // why, for the debug log
    bool ok() const { return !key.isEmpty(); }
};

class SessionKeySource {
public:
    virtual ~SessionKeySource() = default;
    // Never throws: a failure comes back as a SessionKey without a key.
    virtual QCoro::Task<SessionKey> sessionKey() = 0;
};

// The operating system's keyring (Credential Manager, Secret Service) through
// QtKeychain. Creates the key on first use.
class KeychainKeySource final : public SessionKeySource {
public:
    explicit KeychainKeySource(QString service = QStringLiteral("Velkari"),
                               QString keyName = QStringLiteral("session-key"));
    QCoro::Task<SessionKey> sessionKey() override;

private:
    QString m_service;
    QString m_keyName;
};

// A key given in code, or none at all (tests and the no-keyring path).
class FixedKeySource final : public SessionKeySource {
public:
    explicit FixedKeySource(QByteArray key, QString failure = {})
        : m_key(std::move(key))
        , m_failure(std::move(failure))
    {
    }
    QCoro::Task<SessionKey> sessionKey() override;

private:
    QByteArray m_key;
    QString m_failure;
};

} // namespace velkari
