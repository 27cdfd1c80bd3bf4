#pragma once
// A request as an operation describes it, before the pipeline adds headers.
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "models/api_result.h"

class QIODevice;

namespace velkari {

class RequestControl;

// Query entries in order; an invalid QVariant (none) is left out.
using Query = QList<QPair<QString, QVariant>>;
// JSON body members in the order the operation adds them.
using JsonMembers = QList<QPair<QString, QJsonValue>>;

struct MultipartForm {
    QList<QPair<QString, QString>> fields;
    QList<UploadFile> files;
};

struct ApiRequest {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    std::optional<MultipartForm> multipart;
    // When set, a successful (2xx) body is written here as it arrives instead
    // of being kept in memory; it must outlive the request.
    QIODevice *sink = nullptr;
    // When set, follows the body's upload and can abort the request.
    std::shared_ptr<RequestControl> control;

    bool hasHeader(const QByteArray &name) const;
};

// Called again for the retry after a token refresh: builds a new request each time.
using RequestBuilder = std::function<ApiRequest()>;

inline const QString apiPathPrefix = QStringLiteral("api/mobile/");

// An absolute URL for `path` ("http…" as is, else base + "api/mobile/" + path),
// with the query merged in and form-encoded.
QUrl resolveApiUrl(const QUrl &baseUri, const QString &path, const Query &query = {});

// A user code as one path segment, percent-encoded: "/", "?", "#" or "%" in a
// code from the server cannot change the target of a request. Letters,
// digits, "-", ".", "_" and "~" stay as they are, so ordinary codes go out
// byte for byte. Throws ApiException for "", "." and "..": those would
// address another resource even encoded (%2E is decoded as ".").
QString userCodeSegment(const QString &code);

// The JSON text of the members, in their order.
QByteArray orderedJson(const JsonMembers &members);

// application/x-www-form-urlencoded form of one name or value (space as "+").
QByteArray formEncode(const QString &text);

// Redirects the pipeline follows in a row before it gives up.
inline constexpr int maxRedirects = 5;

bool isRedirect(int status);

// Where the redirect of a request to `from` leads (`hop` redirects were
// followed before it). Throws TransportException when it is not followed:
// a method other than GET, no Location, more than maxRedirects hops, a target
// that is not http(s), or https to http.
QUrl redirectTarget(const QByteArray &method, const QUrl &from, const QByteArray &location, int hop);

// Same scheme, host and port (with the scheme's default port filled in).
bool sameOrigin(const QUrl &a, const QUrl &b);

} // namespace velkari
