/*
 * Hands out short codes and checks the answers, or compares a token with one configured value once
 * a site key is set. issue() files a code under client and purpose, and verify() takes it out
 * again, so each check needs a fresh issue() before it. Failures in either mode leave as HttpError
 * 400.
 */
#include "challenges.h"

#include "crypto.h"
#include "http_types.h"
#include "messages.h"

namespace velkari::devserver {

namespace {
// Leaves out I, O, 0 and 1, which are easily confused. Letters must stay upper case, because
// verify() raises the answer before comparing.
const QString kAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
QString keyOf(const QString &clientId, const QString &purpose)
{
    return clientId + QLatin1Char('\n') + purpose;
}
} // namespace

bool Challenges::isPurpose(const QString &purpose)
{
    static const QStringList purposes
        = {QStringLiteral("login"), QStringLiteral("register"), QStringLiteral("forgot-password"),
           QStringLiteral("reset-password"), QStringLiteral("resend-verification")};
    return purposes.contains(purpose);
}

void Challenges::setBotCheck(const QString &siteKey, const QString &token)
{
    m_siteKey = siteKey;
    m_botToken = token.toUtf8();
}

QJsonObject Challenges::issue(const QString &clientId, const QString &purpose)
{
    if (!isPurpose(purpose))
        throw HttpError{400, msg::kBadPurpose};
    QJsonObject data{{QStringLiteral("purpose"), purpose}};
    if (botCheckEnabled()) {
        data.insert(QStringLiteral("provider"), QStringLiteral("turnstile"));
        data.insert(QStringLiteral("siteKey"), m_siteKey);
        return data;
    }
    prune();
    const QString code = crypto::randomText(6, kAlphabet);
    // Replaces an earlier code under the same key, so only the newest one works.
    m_pending.insert(keyOf(clientId, purpose),
                     Pending{code, QDateTime::currentDateTimeUtc().addSecs(m_lifetimeSeconds)});
    data.insert(QStringLiteral("code"), code);
    data.insert(QStringLiteral("expiresAtUtc"),
                QDateTime::currentDateTimeUtc().addSecs(m_lifetimeSeconds).toString(Qt::ISODateWithMs));
    return data;
}

void Challenges::verify(const QString &clientId, const QString &purpose, const QString &code, const QString &botToken)
{
    if (botCheckEnabled()) {
        const QByteArray given = botToken.trimmed().toUtf8();
        if (given.isEmpty())
            throw HttpError{400, msg::kBotRequired};
        if (!crypto::equalConstantTime(given, m_botToken))
            throw HttpError{400, msg::kBotWrong};
        return;
    }
    const QString answer = code.trimmed().toUpper();
    if (answer.isEmpty())
        throw HttpError{400, msg::kCodeRequired};
    // For an unknown key take() returns a default Pending, whose empty code the next test rejects.
    const auto pending = m_pending.take(keyOf(clientId, purpose));
    if (clientId.isEmpty() || pending.code.isEmpty() || pending.expiresAt < QDateTime::currentDateTimeUtc()
        || !crypto::equalConstantTime(answer.toUtf8(), pending.code.toUtf8()))
        throw HttpError{400, msg::kCodeWrong};
}

void Challenges::prune()
{
    // Below 1024 entries expired codes simply stay; verify() checks the expiry itself, so they are
    // still refused.
    if (m_pending.size() < 1024)
        return;
    const auto now = QDateTime::currentDateTimeUtc();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->expiresAt < now)
            it = m_pending.erase(it);
        else
            ++it;
    }
}

} // namespace velkari::devserver
