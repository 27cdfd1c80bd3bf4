#pragma once
// The session's view of the key-value store: credentials are sealed with the
// keyring's key; without a keyring the whole session stays in memory.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "credential_sealer.h"
#include "key_value_store.h"
#include "session_key_source.h"

namespace velkari {

class SessionStore : public QObject {
    Q_OBJECT
public:
    SessionStore(std::shared_ptr<KeyValueStore> store, std::shared_ptr<SessionKeySource> keys,
                 QObject *parent = nullptr);
    ~SessionStore() override;

    // Fetches the sealing key once; later calls return at once. Never throws.
    QCoro::Task<void> open();
    bool isOpen() const { return m_state == State::Open; }
    bool isMemoryOnly() const { return m_memoryOnly; }

    // A credential: a sealed value is opened, a plain one is accepted (and
    // sealed in place). None when absent or unreadable.
    std::optional<QString> readSecret(const QString &key);
    void writeSecret(const QString &key, const QString &value);
    std::optional<QString> read(const QString &key) const;
    void write(const QString &key, const QString &value);
    void remove(const QString &key);
    // A key for another purpose derived from the keyring's (see
    // CredentialSealer::derivedKey); none while closed or without a keyring.
    std::optional<QByteArray> derivedKey(quint64 id, const char *context) const;

signals:
    void opened();

private:
    KeyValueStore &active() const;

    enum class State { Closed, Opening, Open };
    std::shared_ptr<KeyValueStore> m_store;
    std::shared_ptr<SessionKeySource> m_keys;
    std::unique_ptr<CredentialSealer> m_sealer;
    MemoryKeyValueStore m_memory;
    State m_state = State::Closed;
    bool m_memoryOnly = false;
};

} // namespace velkari
