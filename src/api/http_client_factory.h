#pragma once
// The HTTP client every request goes through.
#include <QNetworkAccessManager>
#include <QObject>

namespace velkari {

// A plain client: no time-out, no custom certificate or proxy handling. Qt's
// own cookie jar is switched off (the API client keeps the server's cookies
// itself), and redirects are left to the API client so credentials are never
// carried to another origin.
QNetworkAccessManager *createVelkariHttpClient(QObject *parent = nullptr);

} // namespace velkari
