#pragma once
// Seals credentials for the store with a 32-byte key (libsodium secretbox):
// the sealed text is a prefix and base64 of nonce and ciphertext.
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

private:
    QByteArray m_key;
};

} // namespace velkari
