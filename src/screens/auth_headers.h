#pragma once
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace velkari {

// Headers for authenticated image downloads: "Authorization" = "Bearer <token>",
// or an empty map when there is no token.
QVariantMap authHeaders(const QString &accessToken);

// Same scheme, host and port (default ports filled in).
bool sameOrigin(const QUrl &a, const QUrl &b);

} // namespace velkari
