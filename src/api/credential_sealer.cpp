/*
 * Seals texts and bytes under the one key given at construction, and opens them again. A text goes
 * through UTF-8, sealBytes(), base64 and the prefix; open() walks the same path backwards and
 * gives none at the first step that fails. Subkeys and keyed hashes come from the same key, which
 * no method changes after the constructor has checked its length.
 */
#include "credential_sealer.h"

#include <sodium.h>

#include <stdexcept>

namespace velkari {

namespace {
const QString prefix = QStringLiteral("sealed:v1:");

void ensureSodium()
{
    // sodium_init() gives 1 when the library is already initialised, so only a negative result is
    // a failure. The static runs it once, even with several threads arriving together.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

QByteArray CredentialSealer::randomKey()
{
    ensureSodium();
    QByteArray key(keyBytes, Qt::Uninitialized);
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    return key;
}

CredentialSealer::CredentialSealer(QByteArray key)
    : m_key(std::move(key))
{
    ensureSodium();
    if (m_key.size() != crypto_secretbox_KEYBYTES)
        throw std::invalid_argument("credential key has the wrong length");
}

CredentialSealer::~CredentialSealer()
{
    sodium_memzero(m_key.data(), static_cast<size_t>(m_key.size()));
}

bool CredentialSealer::isSealed(const QString &stored)
{
    return stored.startsWith(prefix);
}

QByteArray CredentialSealer::sealBytes(const QByteArray &message) const
{
    // The box is a 24-byte nonce, a 16-byte tag, then as many bytes as the message: 5 bytes become
    // 45.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // Drawn anew for each call, because two messages under the same key and nonce would give away
    // their XOR. It travels in front of the box since opening needs it.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(m_key.constData()));
    return out;
}

std::optional<QByteArray> CredentialSealer::openBytes(const QByteArray &box) const
{
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Keeps the size below from going negative. Exactly 40 bytes passes: that is a sealed empty
    // message.
    if (box.size() < overhead)
        return std::nullopt;
    QByteArray plain(box.size() - overhead, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // The length counts the tag but not the nonce: of a 45-byte box 21 bytes go in and 5 come out.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0)
        return std::nullopt;
    return plain;
}

QString CredentialSealer::seal(const QString &plain) const
{
    return prefix + QString::fromLatin1(sealBytes(plain.toUtf8()).toBase64());
}

std::optional<QString> CredentialSealer::open(const QString &sealed) const
{
    if (!isSealed(sealed))
        return std::nullopt;
    // By default Qt skips characters outside the base64 alphabet; here one of them makes the whole
    // text unreadable.
    const auto decoded
        = QByteArray::fromBase64Encoding(sealed.mid(prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const std::optional<QByteArray> plain = openBytes(*decoded);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

QByteArray CredentialSealer::derivedKey(quint64 id, const char *context) const
{
    // libsodium reads exactly 8 bytes and looks for no terminator, so a shorter name would be read
    // past its end.
    if (qstrlen(context) != crypto_kdf_CONTEXTBYTES)
        throw std::invalid_argument("key context must be 8 characters");
    QByteArray out(keyBytes, Qt::Uninitialized);
    crypto_kdf_derive_from_key(reinterpret_cast<unsigned char *>(out.data()), static_cast<size_t>(out.size()), id,
                               context, reinterpret_cast<const unsigned char *>(m_key.constData()));
    return out;
}

QByteArray CredentialSealer::keyedHash(const QByteArray &text) const
{
    QByteArray out(16, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), static_cast<size_t>(out.size()),
                       reinterpret_cast<const unsigned char *>(text.constData()),
                       static_cast<unsigned long long>(text.size()),
                       reinterpret_cast<const unsigned char *>(m_key.constData()), static_cast<size_t>(m_key.size()));
    return out;
}

} // namespace velkari
