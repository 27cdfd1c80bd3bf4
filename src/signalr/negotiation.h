#pragma once
// The negotiation step: the URL of `POST {hub}/negotiate`, the reading of its
// answer (a connection, a redirect or an error) and the WebSocket URL that
// follows from it.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace velkari::signalr {

struct NegotiateAnswer {
    // Set when the server sends the client elsewhere.
    QUrl redirectUrl;
    QString redirectAccessToken;
    // The connection to attach to: the connection token (version 1) or the
    // connection id (version 0); empty when the server named none.
    QString connectionToken;
    QString connectionId;
    int version = 0;

    bool isRedirect() const { return !redirectUrl.isEmpty(); }
};

// `{hub}/negotiate` with the hub's query and negotiateVersion=1.
QUrl negotiateUrl(const QUrl &hubUrl);

// Reads the negotiation answer of a hub at `hubUrl` (a relative redirect is
// resolved against it). Throws HubError for an "error" answer and for an
// answer that is unreadable, offers no WebSocket transport or redirects to a
// URL that is not http(s).
NegotiateAnswer parseNegotiateAnswer(const QByteArray &body, const QUrl &hubUrl);

// The hub URL with ws(s) instead of http(s), `id` and `access_token` added to
// its query (each only when not empty).
QUrl webSocketUrl(const QUrl &hubUrl, const QString &connectionToken, const QString &accessToken);

// Scheme, host and port are equal.
bool sameOrigin(const QUrl &a, const QUrl &b);

// The URL without user info, query or fragment: what may be written to the log.
QString loggableUrl(const QUrl &url);

} // namespace velkari::signalr
