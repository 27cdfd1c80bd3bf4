/*
 * Builds the bearer header; without a token the header is left out.
 */
#include "auth_headers.h"

namespace velkari {

QVariantMap authHeaders(const QString &accessToken)
{
    if (accessToken.isEmpty())
        return {};
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accessToken}};
}

} // namespace velkari
