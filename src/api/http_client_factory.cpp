/*
 * Builds a network manager that leaves cookies, redirects and the lifetime of replies to its user.
 */
#include "http_client_factory.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace velkari {

namespace {
// Neither stores nor hands out cookies.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};
} // namespace

QNetworkAccessManager *createVelkariHttpClient(QObject *parent)
{
    auto *client = new QNetworkAccessManager(parent);
    // The manager asks its jar for every request and response, so an empty-handed jar keeps Qt
    // from adding or storing any cookies.
    client->setCookieJar(new NoCookieJar(client));
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    client->setAutoDeleteReplies(false);
    return client;
}

} // namespace velkari
