/*
 * Keeps session values either in the persistent store or in memory, and seals credentials before
 * they reach the persistent one. open() has to finish first: it fetches the key, builds the sealer
 * and so settles which of the two active() hands out. readSecret and writeSecret then go through
 * the sealer, while read and write pass values on as they are.
 */
#include "session_store.h"

#include "models/debug_log.h"

#include <QCoroSignal>
#include <QPointer>

namespace velkari {

SessionStore::SessionStore(std::shared_ptr<KeyValueStore> store, std::shared_ptr<SessionKeySource> keys,
                           QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_keys(std::move(keys))
{
}

SessionStore::~SessionStore() = default;

QCoro::Task<void> SessionStore::open()
{
    if (m_state == State::Open)
        co_return;
    QPointer<SessionStore> self(this);
    // A caller that comes during the fetch waits for the first one's signal, so the key source is
    // not asked twice.
    if (m_state == State::Opening) {
        co_await qCoro(this, &SessionStore::opened);
        co_return;
    }
    m_state = State::Opening;
    // Keep the source alive across the wait even if this store goes away.
    const std::shared_ptr<SessionKeySource> keys = m_keys;
    SessionKey key;
    if (keys)
        key = co_await keys->sessionKey();
    else
        key.failure = QStringLiteral("no key source");
    // The store may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (key.ok()) {
        try {
            m_sealer = std::make_unique<CredentialSealer>(key.key);
        } catch (const std::exception &e) {
            key.failure = QString::fromUtf8(e.what());
        }
    }
    // Reached without a key source, with an empty key, or when the sealer's constructor threw.
    if (!m_sealer) {
        m_memoryOnly = true;
        debugLog(QStringLiteral("No keyring reachable, the session is kept in memory only: ") + key.failure);
    }
    // Set before the signal, so that whoever it resumes finds the store open.
    m_state = State::Open;
    emit opened();
}

KeyValueStore &SessionStore::active() const
{
    if (m_memoryOnly)
        return const_cast<MemoryKeyValueStore &>(m_memory);
    return *m_store;
}

std::optional<QString> SessionStore::readSecret(const QString &key)
{
    const std::optional<QString> stored = active().get(key);
    if (!stored || m_memoryOnly)
        return stored;
    // Until open() has built the sealer, a stored credential reads as absent.
    if (!m_sealer)
        return std::nullopt;
    if (!CredentialSealer::isSealed(*stored)) {
        // A value from before sealing: take it and seal it where it lies.
        m_store->set(key, m_sealer->seal(*stored));
        return stored;
    }
    std::optional<QString> plain = m_sealer->open(*stored);
    if (!plain) {
        debugLog(QStringLiteral("Stored credential could not be opened and was dropped: ") + key);
        m_store->remove(key);
    }
    return plain;
}

void SessionStore::writeSecret(const QString &key, const QString &value)
{
    if (m_memoryOnly) {
        m_memory.set(key, value);
        return;
    }
    if (!m_sealer) {
        // Not opened yet: never write a credential in the clear.
        m_memory.set(key, value);
        return;
    }
    m_store->set(key, m_sealer->seal(value));
}

std::optional<QString> SessionStore::read(const QString &key) const
{
    return active().get(key);
}

void SessionStore::write(const QString &key, const QString &value)
{
    active().set(key, value);
}

void SessionStore::remove(const QString &key)
{
    // Cleared in both places, since writeSecret may have put the value in either.
    m_memory.remove(key);
    if (m_store)
        m_store->remove(key);
}

std::optional<QByteArray> SessionStore::derivedKey(quint64 id, const char *context) const
{
    if (!m_sealer)
        return std::nullopt;
    return m_sealer->derivedKey(id, context);
}

} // namespace velkari
