// The start of a hub connection: access token, negotiation with its redirects,
// the WebSocket upgrade and the handshake. Every wait is a step that stop(), a
// close or the destruction of the object can cut short.
#include "signalr/hub_connection.h"

#include "signalr/hub_connection_p.h"
#include "signalr/hub_messages.h"
#include "signalr/negotiation.h"
#include "signalr/signalr_log.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>
#include <memory>

namespace velkari::signalr {

namespace {

// `error` must not be null, since rethrowing an empty exception_ptr is not allowed. HubError is
// caught before std::exception, its base; the other way round its own branch would not be reached.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HubError &hubError) {
        return hubError.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("an unknown error");
    }
}

QByteArray bearer(const QString &token)
{
    return QByteArrayLiteral("Bearer ") + token.toUtf8();
}

// The Cookie header for a WebSocket URL, from the cookies the negotiation
// answers set (the jar keeps them by domain, path and the Secure flag, so the
// URL is asked for in its http(s) form).
QByteArray cookieHeaderFor(QNetworkCookieJar *jar, QUrl url)
{
    const QString scheme = url.scheme().toLower();
    url.setScheme(scheme == QLatin1StringView("wss") ? QStringLiteral("https") : QStringLiteral("http"));
    QByteArrayList pairs;
    for (const QNetworkCookie &cookie : jar->cookiesForUrl(url))
        pairs.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
    return pairs.join("; ");
}

} // namespace

// Waits for `deferred` on behalf of one attempt and throws if the attempt or the object ended
// meanwhile. The attempt comes by value, so it stays usable after the object is gone. Callers may
// touch members again once this returns without throwing.
template <typename T> QCoro::Task<T> HubConnection::step(std::shared_ptr<Attempt> attempt, detail::Deferred<T> deferred)
{
    QPointer<HubConnection> self(this);
    // Holds a copy of the deferred, so copies have to share one outcome: rejecting this one must
    // wake the wait below. An attempt that failed between two steps had no cancelStep to call,
    // which is why `failure` is checked right after.
    attempt->cancelStep = [deferred](std::exception_ptr error) mutable { deferred.reject(error); };
    if (attempt->failure)
        deferred.reject(HubError(*attempt->failure));
    // The step's own outcome, unless the attempt ended meanwhile.
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await deferred;
            value.emplace(true);
        } else {
            T result = co_await deferred;
            value.emplace(std::move(result));
        }
    } catch (...) {
        error = std::current_exception();
    }
    attempt->cancelStep = nullptr;
    // The order matters. `this` may be gone, so that is settled first; then the attempt's failure
    // wins over the step's own outcome. If the socket opened but the attempt failed before this
    // line ran, the caller gets the failure and not a success.
    if (!self)
        throw HubError(QStringLiteral("The hub connection was destroyed while starting."));
    if (attempt->failure)
        throw HubError(*attempt->failure);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*value);
}

// Without a provider the token is empty, and the requests carry no Authorization header. A
// provider that throws while being called rejects the deferred, so its error too comes out of
// step().
QCoro::Task<QString> HubConnection::accessToken(std::shared_ptr<Attempt> attempt)
{
    if (!m_accessTokenProvider)
        co_return QString();
    detail::Deferred<QString> token;
    try {
        // Runs detached; a provider that never ends cannot hold up stop().
        (void)detail::settleFrom(m_accessTokenProvider(), token);
    } catch (...) {
        token.reject(std::current_exception());
    }
    co_return co_await step(attempt, token);
}

QCoro::Task<QByteArray> HubConnection::postNegotiate(std::shared_ptr<Attempt> attempt, const QUrl &url,
                                                     const QString &token)
{
    QNetworkRequest request(negotiateUrl(url));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), bearer(token));
    // An HTTP redirect elsewhere would carry the Authorization header along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(int(m_options.negotiateTimeout.count()));
    qCInfo(lcSignalr).noquote() << "Negotiating with" << loggableUrl(url);

    QNetworkReply *reply = m_network->post(request, QByteArray());
    m_negotiateReply = reply;
    detail::Deferred<void> finished;
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::finished, reply, [finished]() mutable { finished.resolve(); });
    const qint64 limit = m_options.maxRecordSize;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit, tooLarge](qint64 received, qint64) {
        // The flag is set before abort(), because abort() emits finished() and the code after the
        // wait reads the flag.
        if (received > limit && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    co_await step(attempt, finished);

    // The attempt is alive, so the reply was not released.
    m_negotiateReply = nullptr;
    // Deletion is put off because this code may be running inside the reply's own finished signal,
    // where Qt forbids deleting it directly. The owner covers the throws below as well as the
    // normal return.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // This check comes first, because abort() also leaves OperationCanceledError, which would
    // otherwise be reported below as a time-out.
    if (*tooLarge)
        throw HubError(QStringLiteral("The negotiation answer is larger than %1 bytes.").arg(limit));
    // Status 0 means that no HTTP answer came; the network error below then tells the reason. A
    // 401, say, becomes a HubError that carries 401 as its httpStatus().
    if (status != 0 && (status < 200 || status > 299))
        throw HubError(QStringLiteral("The negotiation was refused with HTTP status %1.").arg(status), status);
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw HubError(
            QStringLiteral("The negotiation got no answer within %1 ms.").arg(m_options.negotiateTimeout.count()));
    if (reply->error() != QNetworkReply::NoError)
        throw HubError(QStringLiteral("The negotiation request failed: %1").arg(reply->errorString()));
    co_return reply->readAll();
}

QCoro::Task<void> HubConnection::openWebSocket(std::shared_ptr<Attempt> attempt, const QUrl &url, const QString &token)
{
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    socket->setMaxAllowedIncomingMessageSize(quint64(m_options.maxMessageSize));
    socket->setMaxAllowedIncomingFrameSize(quint64(m_options.maxMessageSize));
    socket->setOutgoingFrameSize(QWebSocket::maxOutgoingFrameSize());

    detail::Deferred<void> opened;
    connect(socket, &QWebSocket::connected, this, [opened]() mutable { opened.resolve(); });
    // The same signal means two things. Before `opened` is settled it is a failed upgrade, which
    // start() reports; afterwards, be it resolved or rejected, the socket's end goes to
    // onSocketDisconnected().
    connect(socket, &QWebSocket::disconnected, this, [this, opened, socket]() mutable {
        if (opened.isDone()) {
            onSocketDisconnected();
            return;
        }
        opened.reject(HubError(QStringLiteral("The WebSocket connection failed: %1").arg(socket->errorString())));
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [opened, socket](QAbstractSocket::SocketError) mutable {
                opened.reject(
                    HubError(QStringLiteral("The WebSocket connection failed: %1").arg(socket->errorString())));
            });
    connect(socket, &QWebSocket::textMessageReceived, this, &HubConnection::onTextMessage);
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this] {
        closeWithError(QStringLiteral("Received a binary message; the JSON hub protocol uses text messages."));
    });
    const auto timeout = m_options.connectTimeout;
    // The timer is not stopped when the socket opens, so it still fires, by default 15 s after
    // this call; a settled deferred has to ignore that late rejection. With the socket as its
    // context, the timer dies with it.
    QTimer::singleShot(timeout, socket, [opened, timeout]() mutable {
        opened.reject(HubError(QStringLiteral("The WebSocket was not open within %1 ms.").arg(timeout.count())));
    });

    QNetworkRequest request(url);
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), bearer(token));
    // Cookies that the negotiation set (a load balancer's affinity cookie, for
    // one) go with the upgrade, as browsers send them: a server behind sticky
    // sessions refuses an upgrade that lands on another node.
    const QByteArray cookies = cookieHeaderFor(m_network->cookieJar(), url);
    if (!cookies.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Cookie"), cookies);
    qCInfo(lcSignalr).noquote() << "Opening the WebSocket to" << loggableUrl(url);
    // Called after the connects above, so no outcome of the upgrade can be missed.
    socket->open(request);
    co_await step(attempt, opened);
}

QCoro::Task<void> HubConnection::start()
{
    if (m_state != State::Disconnected)
        throw HubError(QStringLiteral("The hub connection can only start when it is disconnected."));
    QPointer<HubConnection> self(this);
    auto attempt = std::make_shared<Attempt>();
    m_attempt = attempt;
    m_handshakeDone = false;
    m_connectionId.clear();
    m_reader.clear();
    // The fields are reset first, because setState() may run handlers outside this class: they
    // must find the new attempt, and they may even destroy the object, hence the check that
    // follows.
    setState(State::Connecting);
    if (!self)
        throw HubError(QStringLiteral("The hub connection was destroyed while starting."));
    qCInfo(lcSignalr).noquote() << "Starting the hub connection to" << loggableUrl(m_hubUrl);

    std::exception_ptr failure;
    try {
        const QString scheme = m_hubUrl.scheme().toLower();
        if (!m_hubUrl.isValid() || m_hubUrl.host().isEmpty()
            || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")))
            throw HubError(QStringLiteral("The hub URL is not an absolute http(s) URL."));
        // After every step the attempt is known to be alive, and so is `this`.
        QUrl url = m_hubUrl;
        // Once a redirect has brought a token, it replaces the provider's for later negotiations
        // and for the WebSocket; a further redirect without a token leaves it in place.
        std::optional<QString> redirectToken;
        NegotiateAnswer answer;
        for (int redirects = 0;; ++redirects) {
            // (No co_await inside ?: or call arguments: GCC 12 miscompiles those.)
            QString token;
            if (redirectToken)
                token = *redirectToken;
            else
                token = co_await accessToken(attempt);
            const QByteArray body = co_await postNegotiate(attempt, url, token);
            answer = parseNegotiateAnswer(body, url);
            if (!answer.isRedirect())
                break;
            // With the default of 10, the tenth redirect arrives at redirects = 9 and is followed;
            // the eleventh arrives at 10 and throws. So at most 11 negotiation requests go out.
            if (redirects >= m_options.maxRedirects)
                throw HubError(
                    QStringLiteral("The negotiation was redirected more than %1 times.").arg(m_options.maxRedirects));
            if (!answer.redirectAccessToken.isEmpty())
                redirectToken = answer.redirectAccessToken;
            else if (!redirectToken && !sameOrigin(answer.redirectUrl, m_hubUrl))
                throw HubError(QStringLiteral("The negotiation redirected to another origin without an access "
                                              "token; the user's token is not sent there."));
            url = answer.redirectUrl;
            qCInfo(lcSignalr).noquote() << "The negotiation redirected to" << loggableUrl(url);
        }
        m_connectionId = answer.connectionId;

        QString token;
        // The provider is asked again here instead of reusing the negotiation's token, so a start
        // that gets this far without a redirect token has called it at least twice.
        if (redirectToken)
            token = *redirectToken;
        else
            token = co_await accessToken(attempt);
        const QUrl socketUrl = webSocketUrl(url, answer.connectionToken, token);
        co_await openWebSocket(attempt, socketUrl, token);

        const auto timeout = m_options.handshakeTimeout;
        detail::Deferred<void> handshake = attempt->handshake;
        // The deferred was made together with the attempt, so an answer that comes before the wait
        // below is not lost.
        QTimer::singleShot(timeout, m_socket, [handshake, timeout]() mutable {
            handshake.reject(
                HubError(QStringLiteral("The server did not answer the handshake within %1 ms.").arg(timeout.count())));
        });
        if (!sendRecord(handshakeRequestRecord()))
            throw HubError(QStringLiteral("Sending the handshake failed."));
        co_await step(attempt, handshake);
        attempt->started = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString reason = describe(failure);
        // A close during the start may already have ended this attempt, and a new start() may have
        // replaced it; closing here would then hit the wrong run.
        if (self && m_attempt == attempt)
            finishClose(
                reason,
                QStringLiteral("Invocation canceled because the hub connection failed to start: %1").arg(reason));
        // Checked again, since finishClose() may lead to the destruction of the object.
        if (self)
            qCInfo(lcSignalr).noquote() << "The hub connection failed to start:" << reason;
        // The caller gets the original exception and not just its text, so an HTTP status stays
        // readable.
        std::rethrow_exception(failure);
    }
}

} // namespace velkari::signalr
