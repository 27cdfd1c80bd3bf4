#pragma once
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include "api/api_request.h" // sameOrigin: the API client's rule for where credentials may go

namespace velkari {

// Headers for authenticated image downloads: "Authorization" = "Bearer <token>",
// or an empty map when there is no token.
QVariantMap authHeaders(const QString &accessToken);

} // namespace velkari
