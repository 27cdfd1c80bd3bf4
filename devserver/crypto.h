#pragma once
// Passwords (libsodium crypto_pwhash), random tokens and their stored digests.
#include <QByteArray>
#include <QString>

namespace velkari::devserver::crypto {

bool init();
// An Argon2id string at the interactive limits; empty on failure (out of memory).
QString hashPassword(const QString &password);
bool verifyPassword(const QString &hash, const QString &password);
// URL-safe random text of `bytes` random bytes.
QString randomToken(int bytes = 32);
// The digest a token is stored under: a stolen database gives no usable token.
QString tokenDigest(const QString &token);
// A random text of `length` characters from `alphabet`, without modulo bias.
QString randomText(int length, const QString &alphabet);
bool equalConstantTime(const QByteArray &a, const QByteArray &b);

} // namespace velkari::devserver::crypto
