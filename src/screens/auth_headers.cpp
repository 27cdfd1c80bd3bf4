/*
 * Builds the bearer header map for an access token and compares two URLs by origin.
 */
#include "auth_headers.h"

namespace velkari {

QVariantMap authHeaders(const QString &accessToken)
{
    if (accessToken.isEmpty())
        return {};
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accessToken}};
}

namespace {
int portOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // An https URL without a port gives 443, equal to one that spells it out. Other schemes
    // without a port give -1.
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}
} // namespace

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // Without this, two URLs with empty hosts could compare as equal.
    if (!a.isValid() || !b.isValid() || a.host().isEmpty() || b.host().isEmpty())
        return false;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

} // namespace velkari
