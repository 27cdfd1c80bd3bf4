/*
 * Holds one origin and one token for the whole process, and builds auth headers only for URLs that
 * match that origin.
 */
#include "image_credentials.h"

#include "auth_headers.h"

namespace velkari {

ImageCredentials &ImageCredentials::instance()
{
    static ImageCredentials credentials;
    return credentials;
}

void ImageCredentials::set(const QUrl &serverOrigin, const QString &accessToken)
{
    // Both are replaced together, so a new token is not left paired with an earlier origin.
    m_origin = serverOrigin;
    m_accessToken = accessToken;
}

void ImageCredentials::clear()
{
    m_origin.clear();
    m_accessToken.clear();
}

QVariantMap ImageCredentials::headersFor(const QUrl &url) const
{
    if (!sameOrigin(url, m_origin))
        return {};
    return authHeaders(m_accessToken);
}

} // namespace velkari
