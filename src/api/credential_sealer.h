#pragma once
// Seals credentials for the store with a 32-byte key (libsodium secretbox):
// the sealed text is a prefix and base64 of nonce and ciphertext. The same
// sealing in bytes serves the local store's rows, under a key derived from
// this one, so one keyring secret covers both.
#include <QByteArray>
#include <QString>
#include <optional>

namespace velkari {

class CredentialSealer {
public:
    static constexpr int keyBytes = 32;
    static QByteArray randomKey();

    // The key must be keyBytes long.
    explicit CredentialSealer(QByteArray key);
    ~CredentialSealer();
    CredentialSealer(const CredentialSealer &) = delete;
    CredentialSealer &operator=(const CredentialSealer &) = delete;

    QString seal(const QString &plain) const;
    // None when the text is sealed but cannot be opened with this key.
    std::optional<QString> open(const QString &sealed) const;
    static bool isSealed(const QString &stored);

    // Nonce, tag and ciphertext; none when `sealed` was not sealed with this key or was changed.
    QByteArray sealBytes(const QByteArray &plain) const;
    std::optional<QByteArray> openBytes(const QByteArray &sealed) const;
    // A key for another purpose, named by `context` (exactly 8 characters) and
    // `id`; it tells nothing of this one.
    QByteArray derivedKey(quint64 id, const char *context) const;
    // 16 bytes that name `text` the same way every time and say nothing of it without the key.
    QByteArray keyedHash(const QByteArray &text) const;

private:
    QByteArray m_key;
};

} // namespace velkari
