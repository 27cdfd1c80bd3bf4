#include "session_key_source.h"

#include "credential_sealer.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace velkari {

KeychainKeySource::KeychainKeySource(QString service, QString keyName)
    : m_service(std::move(service))
    , m_keyName(std::move(keyName))
{
}

QCoro::Task<SessionKey> KeychainKeySource::sessionKey()
{
    // The jobs are owned here, not by a parent: this source may be used by a
    // short-lived object and the job must outlive nothing but this coroutine.
    auto read = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    read->setAutoDelete(false);
    read->setKey(m_keyName);
    // Listen before starting: a job may finish inside start().
    auto readDone = qCoro(read.get(), &QKeychain::Job::finished);
    read->start();
    co_await std::move(readDone);
    if (read->error() == QKeychain::NoError && read->binaryData().size() == CredentialSealer::keyBytes)
        co_return SessionKey{read->binaryData(), {}};
    if (read->error() != QKeychain::NoError && read->error() != QKeychain::EntryNotFound)
        co_return SessionKey{{}, read->errorString()};

    const QByteArray fresh = CredentialSealer::randomKey();
    auto write = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    write->setAutoDelete(false);
    write->setKey(m_keyName);
    write->setBinaryData(fresh);
    auto writeDone = qCoro(write.get(), &QKeychain::Job::finished);
    write->start();
    co_await std::move(writeDone);
    if (write->error() != QKeychain::NoError)
        co_return SessionKey{{}, write->errorString()};
    co_return SessionKey{fresh, {}};
}

QCoro::Task<SessionKey> FixedKeySource::sessionKey()
{
    co_return SessionKey{m_key, m_key.isEmpty() ? m_failure : QString()};
}

} // namespace velkari
