#pragma once
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace velkari {

// The bearer token that network images carry, and the one origin they carry
// it to. Set by whoever holds the session (after sign-in and every token
// refresh); images from any other host are fetched without it.
class ImageCredentials {
public:
    static ImageCredentials &instance();

    void set(const QUrl &serverOrigin, const QString &accessToken);
    void clear();

    // authHeaders() for a URL on the server's origin, else an empty map.
    QVariantMap headersFor(const QUrl &url) const;

private:
    QUrl m_origin;
    QString m_accessToken;
};

} // namespace velkari
