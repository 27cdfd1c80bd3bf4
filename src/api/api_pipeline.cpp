// The request pipeline: addresses, headers, cookies, one transmission with its
// time-outs, and the send paths with their token refresh and retry.
#include "api_client.h"

#include "cookie_header.h"
#include "answer_tree.h"
#include "envelope.h"
#include "off_thread.h"
#include "request_control.h"

#include <QCoroFuture>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTimer>

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
// The answer's JSON envelope; an empty body is a plain success.
ApiResult<QJsonValue> decodeJsonAnswer(const RawResponse &response)
{
    return decodeAnswer(response.body, response.header("content-type"), response.status);
}

// Deletes a reply once this coroutine is done with it, unless its manager
// already took it down.
struct ReplyGuard {
    QPointer<QNetworkReply> reply;
    ~ReplyGuard()
    {
        if (reply)
            reply->deleteLater();
    }
};

// Quotes and line breaks in a form name or file name would break the part
// header; they are percent-encoded as browsers do.
QByteArray dispositionText(const QString &text)
{
    QByteArray out = text.toUtf8();
    out.replace("\r\n", "%0D%0A").replace('\r', "%0D").replace('\n', "%0A").replace('"', "%22");
    return out;
}

QHttpMultiPart *buildMultipart(const MultipartForm &form)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : form.fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + dispositionText(name) + '"');
        part.setBody(value.toUtf8());
        multi->append(part);
    }
    for (const UploadFile &file : form.files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"" + dispositionText(file.fieldName) + "\"; filename=\""
                              + dispositionText(file.fileName) + '"');
        // No Content-Length of its own: RFC 7578 (4.8) allows none in a part,
        // and some servers refuse a part that has one.
        part.setRawHeader("Content-Type",
                          file.contentType.isEmpty() ? QByteArray("application/octet-stream")
                                                     : file.contentType.toLatin1());
        part.setBody(file.bytes);
        multi->append(part);
    }
    return multi;
}

// Resumes when the reply finishes, or after it was destroyed with its manager
// (QCoro's own awaiter would wait forever then). The second case resumes from
// the event loop, never from inside the destructor.
struct ReplyDone {
    QPointer<QNetworkReply> reply;
    bool await_ready() const noexcept { return !reply || reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto resumed = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::finished, reply, [waiting, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            waiting.resume();
        });
        QObject::connect(reply, &QObject::destroyed, [waiting, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
        });
    }
    void await_resume() const noexcept {}
};

// Aborts the reply when no byte moved either way for `interval`. The flag
// tells this time-out apart from other ends.
std::shared_ptr<bool> abortWhenIdle(QNetworkReply *reply, std::chrono::milliseconds interval)
{
    auto fired = std::make_shared<bool>(false);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(interval);
    const auto moved = [timer] { timer->start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, moved);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, moved);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, moved);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, fired] {
        *fired = true;
        reply->abort();
    });
    timer->start();
    return fired;
}

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// Moves what the reply holds into `sink`; the first failure is kept in `error`.
void drainInto(QNetworkReply *reply, QIODevice *sink, QString *error)
{
    while (error->isEmpty() && reply->bytesAvailable() > 0) {
        const QByteArray piece = reply->read(256 * 1024);
        if (sink->write(piece) != piece.size())
            *error = u"Cannot write the download: "_s + sink->errorString();
    }
}

// A successful body goes to `sink` piece by piece as it arrives; the reply
// buffers at most a little. Error and redirect bodies stay in the reply.
// A sink that refuses a write stops the download; the message is returned.
std::shared_ptr<QString> streamInto(QNetworkReply *reply, QIODevice *sink)
{
    auto error = std::make_shared<QString>();
    if (!sink)
        return error;
    reply->setReadBufferSize(1024 * 1024);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, sink, error] {
        if (!isSuccess(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()))
            return;
        drainInto(reply, sink, error.get());
        if (!error->isEmpty())
            reply->abort();
    });
    return error;
}

// Errors that Qt derives from an HTTP status of 400 or more: the status tells
// the caller about those. Any other error means the answer did not arrive
// whole, whatever its status line said.
bool isStatusError(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::ProtocolInvalidOperationError
        || error == QNetworkReply::ProxyAuthenticationRequiredError)
        return true;
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}
} // namespace

QByteArray RawResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

TransportException VelkariApi::destroyedError()
{
    return TransportException(u"API client was destroyed while a request was running"_s,
                              QNetworkReply::OperationCanceledError);
}

// ---------------------------------------------------------------- addresses

QUrl VelkariApi::resolveUrl(const QString &path, const Query &query) const
{
    return resolveApiUrl(m_baseUri, path, query);
}

bool VelkariApi::isBaseOrigin(const QUrl &url) const
{
    return sameOrigin(url, m_baseUri);
}

// ---------------------------------------------------------------- pipeline

ApiRequest VelkariApi::makeRequest(const QByteArray &method, const QString &path, bool absolute,
                                   std::optional<JsonMembers> body, const Query &query) const
{
    ApiRequest request;
    request.method = method;
    request.url = absolute ? QUrl(path) : resolveUrl(path, query);
    if (body) {
        request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json; charset=utf-8")));
        request.body = orderedJson(*body);
    }
    return request;
}

ApiRequest VelkariApi::makeMultipart(const QString &path, const QList<UploadFile> &files,
                                     const QList<QPair<QString, QString>> &fields) const
{
    ApiRequest request;
    request.method = "POST";
    request.url = resolveUrl(path);
    request.multipart = MultipartForm{fields, files};
    return request;
}

QNetworkRequest VelkariApi::applyHeaders(const ApiRequest &request, const QUrl &url, bool auth, bool mobileHeader) const
{
    QNetworkRequest out(url);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);
    if (!request.hasHeader("accept"))
        out.setRawHeader("accept", "application/json");
    if (mobileHeader && request.method != "GET")
        out.setRawHeader("X-Velkari-Mobile", "1");
    out.setRawHeader("X-Velkari-Platform", velkariPlatform.toLatin1());
    // Credentials go to the server's own origin only, never to a host that a
    // record or a redirect names.
    if (isBaseOrigin(url)) {
        if (auth && m_accessToken && !m_accessToken->isEmpty())
            out.setRawHeader("authorization", "Bearer " + m_accessToken->toUtf8());
        if (m_cookieHeader && !m_cookieHeader->isEmpty())
            out.setRawHeader("cookie", m_cookieHeader->toLatin1()); // the bytes as they came
    }
    return out;
}

void VelkariApi::captureCookies(const RawResponse &response)
{
    if (!isBaseOrigin(response.url))
        return;
    QList<QByteArray> values;
    for (const auto &[name, value] : response.headers)
        if (name.compare("set-cookie", Qt::CaseInsensitive) == 0)
            values.append(value);
    if (values.isEmpty())
        return;
    const std::optional<QString> merged = mergeSetCookies(m_cookieHeader, values);
    if (!merged)
        return;
    m_cookieHeader = merged;
    m_session->writeSecret(sessionKeys::cookies, *merged);
}

namespace {
// Settles a cookie fetch that ended without an answer (a failure, the caller
// gone), from the event loop: never from inside the frame that is unwinding.
struct CookieFetchEnd {
    std::shared_ptr<detail::SharedOutcome<bool>> fetch;
    ~CookieFetchEnd()
    {
        if (fetch && !fetch->isSettled())
            QTimer::singleShot(0, [fetch = fetch] { fetch->settle(true); });
    }
};
} // namespace

QCoro::Task<RawResponse> VelkariApi::transmit(const ApiRequest &request, bool auth, bool mobileHeader)
{
    QPointer<VelkariApi> self(this);
    QUrl url = request.url;
    // Without the server's cookie yet (a first start, a sign-out), one request
    // fetches it and the others wait for it: two sent without it would be
    // handed two, and the one kept would not be the one a security code shown
    // meanwhile was issued for.
    // A fetch that ended without one (aborted, failed) lets the next waiter fetch it, one at a time.
    CookieFetchEnd fetching;
    if (!m_cookieHeader && isBaseOrigin(url)) {
        while (!m_cookieHeader && m_cookieFetch && !m_cookieFetch->isSettled()) {
            detail::SharedOutcome<bool>::Awaiter arrived{m_cookieFetch};
            co_await arrived;
            if (!self)
                throw destroyedError();
        }
        if (!m_cookieHeader) {
            fetching.fetch = std::make_shared<detail::SharedOutcome<bool>>();
            m_cookieFetch = fetching.fetch;
        }
    }
    const quint64 generation = m_sessionGeneration;
    for (int hop = 0;; ++hop) {
        if (!m_client)
            throw TransportException(u"HTTP client is gone"_s, QNetworkReply::OperationCanceledError);
        // Aborted before this attempt went out (during a token refresh, say).
        if (request.control && request.control->aborted())
            throw RequestAborted();
        const QNetworkRequest networkRequest = applyHeaders(request, url, auth, mobileHeader);
        QNetworkReply *reply = nullptr;
        if (request.multipart) {
            QHttpMultiPart *multi = buildMultipart(*request.multipart);
            reply = m_client->sendCustomRequest(networkRequest, request.method, multi);
            multi->setParent(reply);
        } else if (request.body) {
            reply = m_client->sendCustomRequest(networkRequest, request.method, *request.body);
        } else if (request.method == "GET") {
            reply = m_client->get(networkRequest);
        } else {
            reply = m_client->sendCustomRequest(networkRequest, request.method, QByteArray());
        }
        ReplyGuard guard{reply};
        if (request.control)
            request.control->attach(reply);
        const std::shared_ptr<bool> idle = abortWhenIdle(reply, m_idleTimeout);
        const std::shared_ptr<QString> sinkError = streamInto(reply, request.sink);
        ReplyDone done{reply}; // named: g++ 12 mishandles awaiter temporaries
        co_await done;
        if (!self)
            throw destroyedError();
        // The caller's abort, never a network failure: checked before the reply's error.
        if (request.control && request.control->aborted())
            throw RequestAborted();
        if (!guard.reply)
            throw TransportException(u"Request was aborted"_s, QNetworkReply::OperationCanceledError);
        if (*idle)
            throw TransportException(u"No data moved for %1 ms"_s.arg(m_idleTimeout.count()),
                                     QNetworkReply::TimeoutError);
        if (!sinkError->isEmpty())
            throw std::runtime_error(sinkError->toStdString());
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            throw TransportException(reply->errorString(), reply->error());

        RawResponse response;
        response.status = status.toInt();
        response.url = url;
        response.headers = reply->rawHeaderPairs();
        if (request.sink && isSuccess(response.status)) {
            drainInto(reply, request.sink, sinkError.get());
            if (!sinkError->isEmpty())
                throw std::runtime_error(sinkError->toStdString());
        } else {
            response.body = reply->readAll();
        }
        if (generation == m_sessionGeneration)
            captureCookies(response);
        if (const auto fetched = std::exchange(fetching.fetch, nullptr))
            fetched->settle(true);
        // The status line came, but the body may have been cut short: Qt still
        // gives the status then, and only the error tells it apart.
        const QNetworkReply::NetworkError error = reply->error();
        if (error != QNetworkReply::NoError && !(response.status >= 400 && isStatusError(error)))
            throw TransportException(reply->errorString(), error);

        // Follow redirects of downloads and reads ourselves, so that the
        // credentials are decided again for every hop. One that is not
        // followed is a failure, never its body taken for the answer.
        if (isRedirect(response.status)) {
            url = redirectTarget(request.method, url, response.header("location"), hop);
            continue;
        }
        co_return response;
    }
}

QCoro::Task<RawResponse> VelkariApi::sendRaw(RequestBuilder builder, SendOptions options)
{
    return sendRawTask(std::move(builder), options);
}

QCoro::Task<ApiResult<QJsonValue>> VelkariApi::sendJson(RequestBuilder builder, bool auth, bool mobileHeader,
                                                        bool retry)
{
    return sendJsonTask(std::move(builder), auth, mobileHeader, retry);
}

QCoro::Task<ApiResult<void>> VelkariApi::sendEmpty(RequestBuilder builder, bool auth)
{
    return sendEmptyTask(std::move(builder), auth);
}

QCoro::Task<RawResponse> VelkariApi::sendRawTask(RequestBuilder builder, SendOptions options)
{
    QPointer<VelkariApi> self(this);
    co_await openStore();
    if (options.auth) {
        co_await ensureFreshToken();
        if (!self)
            throw destroyedError();
    }
    const ApiRequest request = builder();
    const std::optional<QString> sentToken = m_accessToken;
    const quint64 generation = m_sessionGeneration;
    RawResponse response = co_await transmit(request, options.auth, options.mobileHeader);
    if (!self)
        throw destroyedError();
    // A request of a session that was cleared meanwhile (a late sign-out) is
    // never resent with the tokens of the next one.
    if (response.status == 401 && options.auth && options.retry && generation == m_sessionGeneration && m_refreshToken
        && !m_refreshToken->isEmpty()) {
        // Tokens that a refresh renewed while this request was out serve its
        // retry as they are; otherwise refresh (or join the running refresh).
        bool renewed = m_accessToken != sentToken && hasSession();
        if (!renewed) {
            const bool refreshed = co_await refreshSession();
            if (!self)
                throw destroyedError();
            renewed = refreshed;
        }
        if (renewed) {
            options.retry = false;
            co_return co_await sendRawTask(std::move(builder), options);
        }
    }
    if (response.status < 400)
        co_return response;
    if (!options.throwOnError && !response.body.trimmed().isEmpty())
        co_return response;
    throw ApiException(statusMessage(response.status), response.status);
}

QCoro::Task<ApiResult<QJsonValue>> VelkariApi::sendJsonTask(RequestBuilder builder, bool auth, bool mobileHeader,
                                                            bool retry)
{
    const RawResponse response
        = co_await sendRawTask(std::move(builder), SendOptions{auth, retry, mobileHeader, /*throwOnError*/ false});
    co_return decodeJsonAnswer(response);
}

QCoro::Task<ApiResult<void>> VelkariApi::sendEmptyTask(RequestBuilder builder, bool auth)
{
    const ApiResult<QJsonValue> result = co_await sendJsonTask(std::move(builder), auth, true, true);
    co_return ApiResult<void>{result.message};
}

} // namespace velkari
