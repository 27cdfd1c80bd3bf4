// The pipeline, the session and its store, and the session operations.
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
// Seconds before its expiry at which an access token already counts as due for a refresh, so that
// it does not run out on the way to the server.
constexpr int refreshMarginSeconds = 45;
// How long sign-out waits for the server before it forgets the session anyway.
constexpr std::chrono::seconds logoutGrace{3};

// The answer's JSON envelope; an empty body is a plain success.
ApiResult<QJsonValue> decodeJsonAnswer(const RawResponse &response)
{
    return decodeAnswer(response.body, response.header("content-type"), response.status);
}

// Thrown by the coroutines here when the client is gone after a co_await; callers see it as a
// cancelled transport operation.
TransportException destroyedError()
{
    return TransportException(u"API client was destroyed while a request was running"_s,
                              QNetworkReply::OperationCanceledError);
}

// Deletes a reply once this coroutine is done with it, unless its manager
// already took it down.
struct ReplyGuard {
    // A QPointer, since the manager may delete the reply first. Deletion is deferred because the
    // coroutine can be resumed from inside a signal of this very reply, where a direct delete
    // would free the object that is still emitting.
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
    // The CR LF pair is replaced first, then single characters. A name such as a"b.png becomes
    // a%22b.png.
    QByteArray out = text.toUtf8();
    out.replace("\r\n", "%0D%0A").replace('\r', "%0D").replace('\n', "%0A").replace('"', "%22");
    return out;
}

// Returns an object without a parent; _transmit hands it to the reply, which then frees it. A new
// one is built for each attempt, as the earlier one belongs to the earlier reply. Text fields come
// before files, each in list order.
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
    // A null pointer counts as done, so awaiting a reply that is already gone does not hang. After
    // the wait the caller must check whether the reply still exists.
    QPointer<QNetworkReply> reply;
    bool await_ready() const noexcept { return !reply || reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // An ordinary reply emits finished and later destroyed as well. The shared flag lets only
        // the first of them resume the coroutine; a second resume would run on a frame that has
        // moved on or been freed.
        auto resumed = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::finished, reply, [waiting, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            waiting.resume();
        });
        // Connected without a context object, so that the lambda still runs while the reply is
        // being torn down.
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
    // Shared between the timer's lambda and the caller, who reads it after the reply has ended.
    auto fired = std::make_shared<bool>(false);
    // A child of the reply, so it goes when the reply goes and cannot abort a deleted one.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(interval);
    // Each sign of progress starts the interval anew. With 30 seconds, a ten-minute download
    // passes as long as no gap reaches 30 seconds; this is not a limit on the whole request.
    const auto moved = [timer] { timer->start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, moved);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, moved);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, moved);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    // The flag must be set before abort(), because abort() emits finished at once and the waiting
    // coroutine then reads the flag inside that call.
    QObject::connect(timer, &QTimer::timeout, reply, [reply, fired] {
        *fired = true;
        reply->abort();
    });
    // Started right away, so the time to connect and to wait for the first header counts too.
    timer->start();
    return fired;
}

// Covers 200 to 299. A reply without a status yet gives 0 and so does not count as a success.
bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// Moves what the reply holds into `sink`; the first failure is kept in `error`.
void drainInto(QNetworkReply *reply, QIODevice *sink, QString *error)
{
    // Does nothing once an error is set, so the first message stays. Reading in pieces of at most
    // 256 KiB keeps the memory use small; a short write counts as a failure.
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
    // Without a sink the string stays empty, so the caller can test it the same way in both cases.
    auto error = std::make_shared<QString>();
    if (!sink)
        return error;
    // Caps what Qt buffers at 1 MiB; when the sink is slow, the network has to wait instead of
    // memory growing.
    reply->setReadBufferSize(1024 * 1024);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, sink, error] {
        if (!isSuccess(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()))
            return;
        // drainInto records the message before the abort below, which resumes the waiting
        // coroutine at once.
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
    // Qt reports a 400 and a 407 with these two codes, which lie outside the content and server
    // ranges tested below. A 404 falls in the first range and a 503 in the second.
    if (error == QNetworkReply::ProtocolInvalidOperationError
        || error == QNetworkReply::ProxyAuthenticationRequiredError)
        return true;
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Folds a stored empty string into "no value", so the session fields hold either nothing or real
// text after loading.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}
} // namespace

// Names are compared without regard to case and the first match wins. An absent header gives an
// empty array, the same as a header with an empty value. For headers that may repeat, walk the
// list as _captureCookies does.
QByteArray RawResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// An address passed in takes precedence over the one in the settings. The store is created here
// but not opened: _openStore does that on first use.
VelkariApi::VelkariApi(std::shared_ptr<KeyValueStore> store, QNetworkAccessManager *client,
                       std::shared_ptr<SessionKeySource> keys, std::optional<QUrl> baseUri, QObject *parent)
    : QObject(parent)
    , m_baseUri(normalizedBaseUri(baseUri.value_or(Settings::current().baseUri())))
    , m_client(client)
{
    // A manager without a parent is adopted and dies with this object; one that has a parent stays
    // with its owner and may go first, which _transmit checks for.
    if (client && !client->parent())
        client->setParent(this);
    if (!keys)
        keys = std::make_shared<KeychainKeySource>();
    m_session = new SessionStore(std::move(store), std::move(keys), this);
}

VelkariApi::~VelkariApi() = default;

// ---------------------------------------------------------------- session

bool VelkariApi::hasSession() const
{
    // Needs both tokens and ignores their expiry, so it can be true for a session that the server
    // will no longer accept.
    return m_accessToken && !m_accessToken->isEmpty() && m_refreshToken && !m_refreshToken->isEmpty();
}

// Called at the head of every request path, so callers need not call loadSession first. It opens
// the store only and does not read the tokens into memory.
QCoro::Task<void> VelkariApi::_openStore()
{
    if (m_session->isOpen())
        co_return;
    QPointer<VelkariApi> self(this);
    co_await m_session->open();
    if (!self)
        throw destroyedError();
}

QCoro::Task<void> VelkariApi::loadSession()
{
    // A second check on top of the one in _openStore, made before the members are filled.
    QPointer<VelkariApi> self(this);
    co_await _openStore();
    if (!self)
        co_return;
    m_accessToken = nonEmpty(m_session->readSecret(sessionKeys::access));
    m_refreshToken = nonEmpty(m_session->readSecret(sessionKeys::refresh));
    m_cookieHeader = nonEmpty(m_session->readSecret(sessionKeys::cookies));
    // The stored text is wrapped in a JSON value so that the same dateOf reads it as reads the
    // server's answers.
    m_accessTokenExpiresAt = dateOf(QJsonValue(m_session->read(sessionKeys::accessExpire).value_or(QString())));
    m_refreshTokenExpiresAt = dateOf(QJsonValue(m_session->read(sessionKeys::refreshExpire).value_or(QString())));
    // Cleared before parsing, so a record that cannot be read leaves no user rather than a stale
    // one. The tokens are kept in that case.
    m_currentUser.reset();
    const QString userText = m_session->read(sessionKeys::user).value_or(QString());
    if (!userText.isEmpty()) {
        try {
            m_currentUser = AppUser::fromJson(parseJsonText(userText));
        } catch (const ResponseFormatException &) {
            debugLog(u"Stored user could not be read and was removed"_s);
            m_session->remove(sessionKeys::user);
        }
    }
    emit sessionChanged();
}

void VelkariApi::clearSession()
{
    // Requests in flight hold the old number. On their return the mismatch keeps their cookies and
    // refreshed tokens out of the next session and stops their retry.
    ++m_sessionGeneration;
    m_accessToken.reset();
    m_refreshToken.reset();
    m_accessTokenExpiresAt.reset();
    m_refreshTokenExpiresAt.reset();
    m_cookieHeader.reset();
    m_currentUser.reset();
    // The store must lose the same six values as memory, or the next loadSession would bring the
    // session back.
    for (const QString &key : {sessionKeys::access, sessionKeys::refresh, sessionKeys::accessExpire,
                               sessionKeys::refreshExpire, sessionKeys::cookies, sessionKeys::user})
        m_session->remove(key);
    emit sessionChanged();
}

// Merges instead of replacing: a member missing from the answer keeps its old value. An answer
// with only a new access token thus leaves the refresh token in force.
void VelkariApi::_storeTokens(const QJsonObject &object)
{
    if (auto access = stringOf(object.value("accessToken"_L1)))
        m_accessToken = access;
    if (auto refresh = stringOf(object.value("refreshToken"_L1)))
        m_refreshToken = refresh;
    if (auto expires = dateOf(object.value("accessTokenExpiresAtUtc"_L1)))
        m_accessTokenExpiresAt = expires;
    if (auto expires = dateOf(object.value("refreshTokenExpiresAtUtc"_L1)))
        m_refreshTokenExpiresAt = expires;

    // Writes the merged state, not just what came. Tokens go through writeSecret, while expiry
    // times are stored as plain values in UTC.
    if (m_accessToken && !m_accessToken->isEmpty())
        m_session->writeSecret(sessionKeys::access, *m_accessToken);
    if (m_refreshToken && !m_refreshToken->isEmpty())
        m_session->writeSecret(sessionKeys::refresh, *m_refreshToken);
    if (m_accessTokenExpiresAt)
        m_session->write(sessionKeys::accessExpire, isoUtc(*m_accessTokenExpiresAt));
    if (m_refreshTokenExpiresAt)
        m_session->write(sessionKeys::refreshExpire, isoUtc(*m_refreshTokenExpiresAt));
    emit sessionChanged();
}

// The compact JSON written here is what loadSession parses, so toJson and fromJson of AppUser must
// stay in step.
void VelkariApi::_storeCurrentUser(const AppUser &user)
{
    m_currentUser = user;
    m_session->write(sessionKeys::user, QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)));
    emit sessionChanged();
}

// Gives the token for use outside the request pipeline, refreshed first when it is about to
// expire. The result is empty when there is no session or a refused refresh has just ended it.
QCoro::Task<QString> VelkariApi::validAccessToken()
{
    QPointer<VelkariApi> self(this);
    co_await _openStore();
    co_await _ensureFreshToken();
    if (!self)
        throw destroyedError();
    co_return m_accessToken.value_or(QString());
}

QCoro::Task<void> VelkariApi::_ensureFreshToken()
{
    // With no known expiry nothing is refreshed ahead of time; a 401 in _sendRawTask then triggers
    // the refresh.
    if (!m_accessToken || m_accessToken->isEmpty() || !m_accessTokenExpiresAt)
        co_return;
    // A token that expires at 12:00:00 is renewed from 11:59:15 on. The outcome is ignored on
    // purpose of flow: a failed refresh lets the request go out with whatever token is left, and
    // the server's answer decides.
    if (*m_accessTokenExpiresAt <= QDateTime::currentDateTime().addSecs(refreshMarginSeconds))
        co_await _refreshSession();
}

// Lets one refresh serve all callers that ask while it runs. The first sends it and the others
// wait for its outcome, so the same refresh token is not sent several times in parallel.
QCoro::Task<bool> VelkariApi::_refreshSession()
{
    if (m_refreshRun) {
        detail::SharedOutcome<bool>::Awaiter running{m_refreshRun};
        const bool refreshed = co_await running;
        co_return refreshed;
    }
    QPointer<VelkariApi> self(this);
    const auto run = std::make_shared<detail::SharedOutcome<bool>>();
    // Set before the first co_await, so a caller that arrives during the request finds the run and
    // joins it.
    m_refreshRun = run;
    const bool refreshed = co_await _sendRefresh();
    // The run is taken out before it is settled; otherwise a waiter that wakes up and needs
    // another refresh would join the finished one.
    if (self && m_refreshRun == run)
        m_refreshRun.reset();
    // Settled even when the client is gone, since the local pointer keeps the outcome alive and
    // its waiters still need to wake.
    run->settle(refreshed);
    co_return refreshed;
}

// Returns true only after new tokens were stored. A refused refresh ends the session; a network
// failure or another server error keeps it, so that being offline does not sign the user out.
QCoro::Task<bool> VelkariApi::_sendRefresh()
{
    QPointer<VelkariApi> self(this);
    const QString token = m_refreshToken.value_or(QString());
    if (token.isEmpty())
        co_return false;
    // An expired refresh token cannot renew anything, so the session is cleared without asking the
    // server. An unknown expiry still leads to a request.
    if (m_refreshTokenExpiresAt && *m_refreshTokenExpiresAt < QDateTime::currentDateTime()) {
        clearSession();
        co_return false;
    }
    // Compared after the wait to notice a sign-out that happened meanwhile.
    const quint64 generation = m_sessionGeneration;
    bool refused = false;
    try {
        const RequestBuilder request = [this, token] {
            return _request("POST", u"auth/refresh"_s, false,
                            JsonMembers{{u"refreshToken"_s, token},
                                        {u"devicePlatform"_s, velkariPlatform},
                                        {u"deviceName"_s, velkariDeviceName},
                                        {u"notificationsEnabled"_s, true}});
        };
        // Auth and retry must both be off: either would lead from _sendRawTask back into
        // _refreshSession, which would then wait for this very run.
        const ApiResult<QJsonValue> result = co_await _sendJson(request,
                                                                /*auth*/ false, /*mobileHeader*/ true, /*retry*/ false);
        // Signed out meanwhile: the new tokens must not bring the session back.
        if (!self || generation != m_sessionGeneration)
            co_return false;
        _storeTokens(asMap(result.data.value_or(QJsonValue())));
        co_return true;
    } catch (const ApiException &e) {
        // Only these two statuses count as the server rejecting the token; a 500, for instance,
        // leaves the session in place.
        refused = e.statusCode() == 401 || e.statusCode() == 403;
    } catch (const std::exception &e) {
        if (self)
            debugLog(u"Token refresh failed: "_s + QString::fromUtf8(e.what()));
    }
    // The generation is checked again, so a late refusal for the old token does not clear a newer
    // session.
    if (self && refused && generation == m_sessionGeneration)
        clearSession();
    co_return false;
}

// ---------------------------------------------------------------- addresses

QUrl VelkariApi::resolveUrl(const QString &path, const Query &query) const
{
    return resolveApiUrl(m_baseUri, path, query);
}

// Guards both directions: which hosts receive the token and cookies, and whose cookies are
// accepted.
bool VelkariApi::isBaseOrigin(const QUrl &url) const
{
    return sameOrigin(url, m_baseUri);
}

// ---------------------------------------------------------------- pipeline

ApiRequest VelkariApi::_request(const QByteArray &method, const QString &path, bool absolute,
                                std::optional<JsonMembers> body, const Query &query) const
{
    // Only describes the request; nothing is sent here. For an absolute address the query is not
    // used, so it has to be part of the address already.
    ApiRequest request;
    request.method = method;
    request.url = absolute ? QUrl(path) : resolveUrl(path, query);
    // The content type is set only together with a body. orderedJson works on a list of members,
    // not a QJsonObject, which would sort the keys.
    if (body) {
        request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json; charset=utf-8")));
        request.body = orderedJson(*body);
    }
    return request;
}

ApiRequest VelkariApi::_multipart(const QString &path, const QList<UploadFile> &files,
                                  const QList<QPair<QString, QString>> &fields) const
{
    // Sets no content type: QNetworkAccessManager derives it from the multipart object, with the
    // boundary that belongs to it.
    ApiRequest request;
    request.method = "POST";
    request.url = resolveUrl(path);
    request.multipart = MultipartForm{fields, files};
    return request;
}

QNetworkRequest VelkariApi::_applyHeaders(const ApiRequest &request, const QUrl &url, bool auth,
                                          bool mobileHeader) const
{
    QNetworkRequest out(url);
    // Qt must not follow redirects itself, because the loop in _transmit chooses the credentials
    // anew for each hop.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The manager's own cookie jar is switched off for loading and saving; m_cookieHeader is the
    // one source of cookies.
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);
    // JSON is just the default, and a request that names its own accept header keeps it.
    if (!request.hasHeader("accept"))
        out.setRawHeader("accept", "application/json");
    // Marks requests that change something; a GET goes without it even when the flag is set.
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

// Called for each response, including redirects and errors, so a cookie set on one hop is already
// sent on the next.
void VelkariApi::_captureCookies(const RawResponse &response)
{
    if (!isBaseOrigin(response.url))
        return;
    // Collects all Set-Cookie headers, as RawResponse::header would return only the first.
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

// Sends one request and follows its redirects, but neither refreshes tokens nor retries. A
// complete answer is returned even with status 404; exceptions stand for aborts, failed transfers,
// a sink that refused data and redirects that cannot be followed.
QCoro::Task<RawResponse> VelkariApi::_transmit(const ApiRequest &request, bool auth, bool mobileHeader)
{
    QPointer<VelkariApi> self(this);
    const quint64 generation = m_sessionGeneration;
    QUrl url = request.url;
    // The loop sets no limit of its own. hop tells redirectTarget how many redirects were already
    // followed: 0 at the first one.
    for (int hop = 0;; ++hop) {
        if (!m_client)
            throw TransportException(u"HTTP client is gone"_s, QNetworkReply::OperationCanceledError);
        // Aborted before this attempt went out (during a token refresh, say).
        if (request.control && request.control->aborted())
            throw RequestAborted();
        const QNetworkRequest networkRequest = _applyHeaders(request, url, auth, mobileHeader);
        QNetworkReply *reply = nullptr;
        if (request.multipart) {
            QHttpMultiPart *multi = buildMultipart(*request.multipart);
            reply = m_client->sendCustomRequest(networkRequest, request.method, multi);
            // Qt reads the parts during the upload and does not take ownership, so they have to
            // live as long as the reply.
            multi->setParent(reply);
        } else if (request.body) {
            reply = m_client->sendCustomRequest(networkRequest, request.method, *request.body);
        } else if (request.method == "GET") {
            reply = m_client->get(networkRequest);
        } else {
            reply = m_client->sendCustomRequest(networkRequest, request.method, QByteArray());
        }
        ReplyGuard guard{reply};
        // From here on the caller's control can reach this reply. Each hop attaches its new one.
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
        // Reached when the manager was deleted but the client still exists; the raw reply pointer
        // would dangle below.
        if (!guard.reply)
            throw TransportException(u"Request was aborted"_s, QNetworkReply::OperationCanceledError);
        // An idle abort also leaves a cancellation error on the reply. The flag is tested first so
        // that the caller learns of a time-out instead.
        if (*idle)
            throw TransportException(u"No data moved for %1 ms"_s.arg(m_idleTimeout.count()),
                                     QNetworkReply::TimeoutError);
        if (!sinkError->isEmpty())
            throw std::runtime_error(sinkError->toStdString());
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status line came at all, as when the host cannot be found or the connection is
        // refused.
        if (!status.isValid())
            throw TransportException(reply->errorString(), reply->error());

        RawResponse response;
        response.status = status.toInt();
        response.url = url;
        response.headers = reply->rawHeaderPairs();
        if (request.sink && isSuccess(response.status)) {
            // Bytes may still be buffered after the last readyRead, so the rest is fetched here.
            // The body of the returned response stays empty for a sink.
            drainInto(reply, request.sink, sinkError.get());
            if (!sinkError->isEmpty())
                throw std::runtime_error(sinkError->toStdString());
        } else {
            response.body = reply->readAll();
        }
        if (generation == m_sessionGeneration)
            _captureCookies(response);
        // The status line came, but the body may have been cut short: Qt still
        // gives the status then, and only the error tells it apart.
        const QNetworkReply::NetworkError error = reply->error();
        // A 404 with Qt's not-found error passes as an answer. A 200 or a 404 whose connection
        // broke midway throws, since its body may be incomplete.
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

// Like _sendJson and _empty below, a plain function that moves the builder into the coroutine's
// own parameter, so it outlives the caller's lambda.
QCoro::Task<RawResponse> VelkariApi::_sendRaw(RequestBuilder builder, SendOptions options)
{
    return _sendRawTask(std::move(builder), options);
}

QCoro::Task<ApiResult<QJsonValue>> VelkariApi::_sendJson(RequestBuilder builder, bool auth, bool mobileHeader,
                                                         bool retry)
{
    return _sendJsonTask(std::move(builder), auth, mobileHeader, retry);
}

QCoro::Task<ApiResult<void>> VelkariApi::_empty(RequestBuilder builder, bool auth)
{
    return _emptyTask(std::move(builder), auth);
}

// Runs the whole course of a request: open the store, refresh a token that is nearly due, send,
// and on a 401 refresh and resend once.
QCoro::Task<RawResponse> VelkariApi::_sendRawTask(RequestBuilder builder, SendOptions options)
{
    QPointer<VelkariApi> self(this);
    co_await _openStore();
    if (options.auth) {
        co_await _ensureFreshToken();
        if (!self)
            throw destroyedError();
    }
    // Built only after the store is open and the client is known to exist, as the lambda uses its
    // captured this. The retry calls the builder again for a fresh request.
    const ApiRequest request = builder();
    // Remembers which token was sent. If it went out with A and A has become B by the time the 401
    // arrives, the retry uses B without another refresh.
    const std::optional<QString> sentToken = m_accessToken;
    const quint64 generation = m_sessionGeneration;
    RawResponse response = co_await _transmit(request, options.auth, options.mobileHeader);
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
            const bool refreshed = co_await _refreshSession();
            if (!self)
                throw destroyedError();
            renewed = refreshed;
        }
        if (renewed) {
            // Limits the recursion to one level: a second 401 falls through to the error handling
            // below.
            options.retry = false;
            co_return co_await _sendRawTask(std::move(builder), options);
        }
    }
    if (response.status < 400)
        co_return response;
    // An error with a body is handed back so that the decoder can use the server's own message. A
    // blank body, or throwOnError, leads to an exception made from the status alone.
    if (!options.throwOnError && !response.body.trimmed().isEmpty())
        co_return response;
    throw ApiException(statusMessage(response.status), response.status);
}

QCoro::Task<ApiResult<QJsonValue>> VelkariApi::_sendJsonTask(RequestBuilder builder, bool auth, bool mobileHeader,
                                                             bool retry)
{
    const RawResponse response
        = co_await _sendRawTask(std::move(builder), SendOptions{auth, retry, mobileHeader, /*throwOnError*/ false});
    co_return decodeJsonAnswer(response);
}

// The answer is still decoded and only its data is dropped, so what decodeJsonAnswer throws
// reaches the caller here too.
QCoro::Task<ApiResult<void>> VelkariApi::_emptyTask(RequestBuilder builder, bool auth)
{
    const ApiResult<QJsonValue> result = co_await _sendJsonTask(std::move(builder), auth, true, true);
    co_return ApiResult<void>{result.message};
}

// ---------------------------------------------------------------- session operations

QCoro::Task<ApiResult<AppUser>> VelkariApi::login(QString email, QString password, QString securityCode,
                                                  std::optional<QString> botToken)
{
    QPointer<VelkariApi> self(this);
    JsonMembers body{{u"email"_s, email}, {u"password"_s, password}};
    if (!securityCode.isEmpty())
        body.append({u"securityCode"_s, securityCode});
    if (botToken && !botToken->isEmpty())
        body.append({u"botToken"_s, *botToken});
    body.append({u"devicePlatform"_s, velkariPlatform});
    body.append({u"deviceName"_s, velkariDeviceName});
    body.append({u"notificationsEnabled"_s, true});
    const RequestBuilder request = [this, body] { return _request("POST", u"auth/login"_s, false, body); };
    const ApiResult<QJsonValue> result = co_await _sendJson(request, /*auth*/ false);
    if (!self)
        throw destroyedError();
    const QJsonObject data = asMap(result.data.value_or(QJsonValue()));
    _storeTokens(data);
    _storeCurrentUser(AppUser::fromJson(pick(data, "user"_L1)));
    co_return ApiResult<AppUser>{result.message, m_currentUser};
}

QCoro::Task<void> VelkariApi::logout()
{
    QPointer<VelkariApi> self(this);
    // The local session goes after a few seconds even when the server never
    // answers: whichever comes first settles the sign-out.
    const auto outcome = std::make_shared<detail::SharedOutcome<std::exception_ptr>>();
    QTimer::singleShot(logoutGrace, this, [outcome] {
        outcome->settle(std::make_exception_ptr(
            TransportException(u"The server did not confirm the sign-out in time"_s, QNetworkReply::TimeoutError)));
    });
    (void)_sendLogout(outcome); // runs on by itself when the time runs out first
    detail::SharedOutcome<std::exception_ptr>::Awaiter settled{outcome};
    const std::exception_ptr failure = co_await settled;
    if (self)
        clearSession();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> VelkariApi::_sendLogout(std::shared_ptr<detail::SharedOutcome<std::exception_ptr>> outcome)
{
    std::exception_ptr failure;
    try {
        const RequestBuilder request = [this] { return _request("POST", u"auth/logout"_s); };
        co_await _sendJson(request);
    } catch (...) {
        failure = std::current_exception();
    }
    outcome->settle(failure);
}

QCoro::Task<AppUser> VelkariApi::me()
{
    QPointer<VelkariApi> self(this);
    const RequestBuilder request = [this] { return _request("GET", u"me"_s); };
    const ApiResult<QJsonValue> result = co_await _sendJson(request);
    if (!self)
        throw destroyedError();
    _storeCurrentUser(AppUser::fromJson(result.data.value_or(QJsonValue())));
    co_return *m_currentUser;
}

QCoro::Task<ChatDashboard> VelkariApi::chats()
{
    QPointer<VelkariApi> self(this);
    const RequestBuilder request = [this] { return _request("GET", u"chats"_s); };
    const RawResponse response = co_await _sendRaw(request, SendOptions{});
    if (!self)
        throw destroyedError();
    // Thousands of contacts take the GUI thread a frame or more to decode:
    // the records are made on a pool thread and handed back here.
    const std::function<ChatDashboard()> decode = [response] {
        return decodeRecordAnswer<ChatDashboard>(response.body, response.header("content-type"), response.status);
    };
    QFuture<OffThread<ChatDashboard>> decoding = runOffThread(decode);
    OffThread<ChatDashboard> decoded = co_await decoding;
    if (!self)
        throw destroyedError();
    co_return decoded.take();
}

QCoro::Task<ApiResult<void>> VelkariApi::registerNotificationDevice()
{
    return _empty([this] {
        return _request("POST", u"notifications/device"_s, false,
                        JsonMembers{{u"devicePlatform"_s, velkariPlatform},
                                    {u"deviceName"_s, velkariDeviceName},
                                    {u"notificationsEnabled"_s, true}});
    });
}

QCoro::Task<RealtimeConfig> VelkariApi::realtimeConfig()
{
    const RequestBuilder request = [this] {
        return _request("GET", u"realtime/config"_s, false, std::nullopt,
                        Query{{u"clientPlatform"_s, velkariPlatform}});
    };
    const ApiResult<QJsonValue> result = co_await _sendJson(request);
    co_return RealtimeConfig::fromJson(result.data.value_or(QJsonValue()));
}

QCoro::Task<QByteArray> VelkariApi::bytes(QString url)
{
    const bool absolute = url.startsWith(u"http"_s);
    const RequestBuilder request = [this, url, absolute] { return _request("GET", url, absolute); };
    const RawResponse response = co_await _sendRaw(request, SendOptions{true, true, true, /*throwOnError*/ true});
    co_return response.body;
}

QCoro::Task<void> VelkariApi::download(QString url, QIODevice *sink)
{
    const bool absolute = url.startsWith(u"http"_s);
    const RequestBuilder request = [this, url, absolute, sink] {
        ApiRequest built = _request("GET", url, absolute);
        built.sink = sink;
        return built;
    };
    co_await _sendRaw(request, SendOptions{true, true, true, /*throwOnError*/ true});
}

} // namespace velkari
