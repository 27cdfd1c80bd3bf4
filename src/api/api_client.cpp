// The API client: its session (load, clear, refresh) and the session operations.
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
// A token with this much life left or less is replaced before use, so that it does not run out
// while a request is on its way.
constexpr int refreshMarginSeconds = 45;
// How long sign-out waits for the server before it forgets the session anyway.
constexpr std::chrono::seconds logoutGrace{3};

// Turns empty text into no value, so that a loaded token is either absent or has text.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}
} // namespace

// Takes over a network client that has no parent, so that it is deleted with this object; one that
// has a parent stays with its owner. Without a base address the one from Settings is used.
VelkariApi::VelkariApi(std::shared_ptr<KeyValueStore> store, QNetworkAccessManager *client,
                       std::shared_ptr<SessionKeySource> keys, std::optional<QUrl> baseUri, QObject *parent)
    : QObject(parent)
    , m_baseUri(normalizedBaseUri(baseUri.value_or(Settings::current().baseUri())))
    , m_client(client)
{
    if (client && !client->parent())
        client->setParent(this);
    // Must come before the store is made below, since the key source is moved into it.
    if (!keys)
        keys = std::make_shared<KeychainKeySource>();
    m_session = new SessionStore(std::move(store), std::move(keys), this);
}

VelkariApi::~VelkariApi() = default;

// ---------------------------------------------------------------- session

bool VelkariApi::hasSession() const
{
    // Both tokens are needed, but their dates are not looked at: a session whose access token has
    // expired still counts as one.
    return m_accessToken && !m_accessToken->isEmpty() && m_refreshToken && !m_refreshToken->isEmpty();
}

// The client may be deleted while the store opens. Throwing then means that a caller who gets past
// openStore still has a live object.
QCoro::Task<void> VelkariApi::openStore()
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
    QPointer<VelkariApi> self(this);
    co_await openStore();
    if (!self)
        co_return;
    // Tokens, dates and user are all read before the one signal at the end, so listeners see them
    // change together.
    m_accessToken = nonEmpty(m_session->readSecret(sessionKeys::access));
    m_refreshToken = nonEmpty(m_session->readSecret(sessionKeys::refresh));
    m_cookieHeader = nonEmpty(m_session->readSecret(sessionKeys::cookies));
    m_accessTokenExpiresAt = dateOf(QJsonValue(m_session->read(sessionKeys::accessExpire).value_or(QString())));
    m_refreshTokenExpiresAt = dateOf(QJsonValue(m_session->read(sessionKeys::refreshExpire).value_or(QString())));
    m_currentUser.reset();
    const QString userText = m_session->read(sessionKeys::user).value_or(QString());
    if (!userText.isEmpty()) {
        try {
            m_currentUser = AppUser::fromJson(parseJsonText(userText));
        } catch (const ResponseFormatException &) {
            // Only the unreadable user record is dropped; the tokens stay, and me() can fetch the
            // user again.
            debugLog(u"Stored user could not be read and was removed"_s);
            m_session->remove(sessionKeys::user);
        }
    }
    emit sessionChanged();
}

void VelkariApi::clearSession()
{
    // Signed out already (a refusal of a request of the session that ended
    // arrives late): the cookie the sign-in screen has fetched since stays,
    // and so do the answers under way for it.
    if (!m_accessToken && !m_refreshToken && !m_currentUser) {
        // The store may still hold parts of a session, so they are removed. The cookies are left
        // out of this list, and no signal is sent because nothing changed in memory.
        for (const QString &key : {sessionKeys::access, sessionKeys::refresh, sessionKeys::accessExpire,
                                   sessionKeys::refreshExpire, sessionKeys::user})
            m_session->remove(key);
        return;
    }
    // Tells a refresh under way that its session has ended: if sendRefresh noted 4 before its
    // request, it finds 5 afterwards and drops the new tokens.
    ++m_sessionGeneration;
    m_accessToken.reset();
    m_refreshToken.reset();
    m_accessTokenExpiresAt.reset();
    m_refreshTokenExpiresAt.reset();
    m_cookieHeader.reset();
    m_currentUser.reset();
    for (const QString &key : {sessionKeys::access, sessionKeys::refresh, sessionKeys::accessExpire,
                               sessionKeys::refreshExpire, sessionKeys::cookies, sessionKeys::user})
        m_session->remove(key);
    emit sessionChanged();
}

void VelkariApi::storeTokens(const QJsonObject &object)
{
    // Only fields present in the answer replace what is held. An answer with just a new access
    // token and its date leaves the refresh token and its date as they were.
    if (auto access = stringOf(object.value("accessToken"_L1)))
        m_accessToken = access;
    if (auto refresh = stringOf(object.value("refreshToken"_L1)))
        m_refreshToken = refresh;
    if (auto expires = dateOf(object.value("accessTokenExpiresAtUtc"_L1)))
        m_accessTokenExpiresAt = expires;
    if (auto expires = dateOf(object.value("refreshTokenExpiresAtUtc"_L1)))
        m_refreshTokenExpiresAt = expires;

    // Writes the merged values, so a token kept from before is written again with the new one.
    // Tokens go through writeSecret and dates through write; loadSession must read each the
    // matching way.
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

void VelkariApi::storeCurrentUser(const AppUser &user)
{
    m_currentUser = user;
    // loadSession parses this text back with AppUser::fromJson, so toJson and fromJson must agree
    // on the keys.
    m_session->write(sessionKeys::user, QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)));
    emit sessionChanged();
}

QCoro::Task<QByteArray> VelkariApi::localStoreKey()
{
    QPointer<VelkariApi> self(this);
    // Opens the store directly and not through openStore, so a client deleted meanwhile gives an
    // empty array instead of an exception. The result is also empty when no key could be derived;
    // callers have to check for that.
    co_await m_session->open();
    if (!self)
        co_return QByteArray();
    co_return m_session->derivedKey(1, "vkstore1").value_or(QByteArray());
}

QCoro::Task<QString> VelkariApi::validAccessToken()
{
    // Neither step below loads a session. Unless loadSession or login has filled the tokens
    // before, the result is empty text.
    QPointer<VelkariApi> self(this);
    co_await openStore();
    co_await ensureFreshToken();
    if (!self)
        throw destroyedError();
    co_return m_accessToken.value_or(QString());
}

QCoro::Task<void> VelkariApi::ensureFreshToken()
{
    // Without an expiry date there is nothing to compare, so the token is used as it is.
    if (!m_accessToken || m_accessToken->isEmpty() || !m_accessTokenExpiresAt)
        co_return;
    // At 12:00:00 the limit is 12:00:45: a token that expires at 12:00:40 is refreshed, one that
    // expires at 12:00:50 is not. The outcome is not looked at here, so a refresh that returns
    // false does not stop the caller.
    if (*m_accessTokenExpiresAt <= QDateTime::currentDateTime().addSecs(refreshMarginSeconds))
        co_await refreshSession();
}

QCoro::Task<bool> VelkariApi::refreshSession()
{
    // Callers that arrive during a refresh wait for its outcome instead of sending a second
    // request with the same refresh token.
    if (m_refreshRun) {
        detail::SharedOutcome<bool>::Awaiter running{m_refreshRun};
        const bool refreshed = co_await running;
        co_return refreshed;
    }
    QPointer<VelkariApi> self(this);
    // Held by a local as well, so that waiters can still be answered when the client, and
    // m_refreshRun with it, is gone.
    const auto run = std::make_shared<detail::SharedOutcome<bool>>();
    // Set before the await: a caller that comes in while sendRefresh is suspended must find the
    // run.
    m_refreshRun = run;
    const bool refreshed = co_await sendRefresh();
    // Cleared before settling, so that a waiter that wakes up and asks for another refresh starts
    // a new run and does not join the finished one.
    if (self && m_refreshRun == run)
        m_refreshRun.reset();
    run->settle(refreshed);
    co_return refreshed;
}

QCoro::Task<bool> VelkariApi::sendRefresh()
{
    QPointer<VelkariApi> self(this);
    const QString token = m_refreshToken.value_or(QString());
    if (token.isEmpty())
        co_return false;
    // An expired refresh token ends the session without a request. A missing date counts as not
    // expired.
    if (m_refreshTokenExpiresAt && *m_refreshTokenExpiresAt < QDateTime::currentDateTime()) {
        clearSession();
        co_return false;
    }
    const quint64 generation = m_sessionGeneration;
    bool refused = false;
    try {
        const RequestBuilder request = [this, token] {
            return makeRequest("POST", u"auth/refresh"_s, false,
                               JsonMembers{{u"refreshToken"_s, token},
                                           {u"devicePlatform"_s, velkariPlatform},
                                           {u"deviceName"_s, velkariDeviceName},
                                           {u"notificationsEnabled"_s, true}});
        };
        // Nothing on this path may wait for refreshSession: it would join the very run that this
        // request has to settle.
        const ApiResult<QJsonValue> result = co_await sendJson(request,
                                                               /*auth*/ false, /*mobileHeader*/ true, /*retry*/ false);
        // Signed out meanwhile: the new tokens must not bring the session back.
        if (!self || generation != m_sessionGeneration)
            co_return false;
        storeTokens(asMap(result.data.value_or(QJsonValue())));
        co_return true;
    } catch (const ApiException &e) {
        // Only these two statuses count as a refusal of the refresh token. After a 500 or a
        // network failure the session stays, and a later call can try again.
        refused = e.statusCode() == 401 || e.statusCode() == 403;
    } catch (const std::exception &e) {
        if (self)
            debugLog(u"Token refresh failed: "_s + QString::fromUtf8(e.what()));
    }
    // The generation is compared again because a refusal of the old token must not end a session
    // begun since.
    if (self && refused && generation == m_sessionGeneration)
        clearSession();
    co_return false;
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
    const RequestBuilder request = [this, body] { return makeRequest("POST", u"auth/login"_s, false, body); };
    const ApiResult<QJsonValue> result = co_await sendJson(request, /*auth*/ false);
    if (!self)
        throw destroyedError();
    const QJsonObject data = asMap(result.data.value_or(QJsonValue()));
    // Tokens are stored before the user, and each step sends sessionChanged: at the first signal
    // m_currentUser is not yet the user who has just signed in.
    storeTokens(data);
    storeCurrentUser(AppUser::fromJson(pick(data, "user"_L1)));
    co_return ApiResult<AppUser>{result.message, m_currentUser};
}

QCoro::Task<void> VelkariApi::logout()
{
    QPointer<VelkariApi> self(this);
    // The local session goes after a few seconds even when the server never
    // answers: whichever comes first settles the sign-out.
    const auto outcome = std::make_shared<detail::SharedOutcome<std::exception_ptr>>();
    // Tied to this object: once the client is deleted the timer no longer fires, and only
    // sendLogout can settle the outcome.
    QTimer::singleShot(logoutGrace, this, [outcome] {
        outcome->settle(std::make_exception_ptr(
            TransportException(u"The server did not confirm the sign-out in time"_s, QNetworkReply::TimeoutError)));
    });
    (void)sendLogout(outcome); // runs on by itself when the time runs out first
    detail::SharedOutcome<std::exception_ptr>::Awaiter settled{outcome};
    const std::exception_ptr failure = co_await settled;
    // The failure is thrown only after the local session is cleared, so a caller that gets an
    // exception is signed out on this device all the same.
    if (self)
        clearSession();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> VelkariApi::sendLogout(std::shared_ptr<detail::SharedOutcome<std::exception_ptr>> outcome)
{
    std::exception_ptr failure;
    try {
        const RequestBuilder request = [this] { return makeRequest("POST", u"auth/logout"_s); };
        co_await sendJson(request);
    } catch (...) {
        // Nobody awaits this task, so whatever is thrown must travel through the outcome. A null
        // pointer there means success.
        failure = std::current_exception();
    }
    outcome->settle(failure);
}

QCoro::Task<AppUser> VelkariApi::me()
{
    QPointer<VelkariApi> self(this);
    const RequestBuilder request = [this] { return makeRequest("GET", u"me"_s); };
    const ApiResult<QJsonValue> result = co_await sendJson(request);
    if (!self)
        throw destroyedError();
    storeCurrentUser(AppUser::fromJson(result.data.value_or(QJsonValue())));
    co_return *m_currentUser;
}

QCoro::Task<ChatDashboard> VelkariApi::chats()
{
    QPointer<VelkariApi> self(this);
    const RequestBuilder request = [this] { return makeRequest("GET", u"chats"_s); };
    // Asks for the raw answer because decodeRecordAnswer works on the body's bytes, the content
    // type and the status.
    const RawResponse response = co_await sendRaw(request, SendOptions{});
    if (!self)
        throw destroyedError();
    // Thousands of contacts take the GUI thread a frame or more to decode:
    // the records are made on a pool thread and handed back here.
    const std::function<ChatDashboard()> decode = [response] {
        // The lambda owns a copy of the response and uses nothing of the client, which may
        // therefore be deleted while the pool thread works.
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
    return sendEmpty([this] {
        return makeRequest("POST", u"notifications/device"_s, false,
                           JsonMembers{{u"devicePlatform"_s, velkariPlatform},
                                       {u"deviceName"_s, velkariDeviceName},
                                       {u"notificationsEnabled"_s, true}});
    });
}

QCoro::Task<RealtimeConfig> VelkariApi::realtimeConfig()
{
    const RequestBuilder request = [this] {
        return makeRequest("GET", u"realtime/config"_s, false, std::nullopt,
                           Query{{u"clientPlatform"_s, velkariPlatform}});
    };
    const ApiResult<QJsonValue> result = co_await sendJson(request);
    co_return RealtimeConfig::fromJson(result.data.value_or(QJsonValue()));
}

QCoro::Task<QByteArray> VelkariApi::bytes(QString url)
{
    // Text that starts with http is passed on as a full address, anything else, such as me/photo,
    // as a path.
    const bool absolute = url.startsWith(u"http"_s);
    const RequestBuilder request = [this, url, absolute] { return makeRequest("GET", url, absolute); };
    const RawResponse response = co_await sendRaw(request, SendOptions{true, true, true, /*throwOnError*/ true});
    co_return response.body;
}

QCoro::Task<void> VelkariApi::download(QString url, QIODevice *sink)
{
    const bool absolute = url.startsWith(u"http"_s);
    const RequestBuilder request = [this, url, absolute, sink] {
        ApiRequest built = makeRequest("GET", url, absolute);
        // The request carries only the pointer, so the device must live until the download has
        // ended. Setting it in the builder gives it to each request built.
        built.sink = sink;
        return built;
    };
    co_await sendRaw(request, SendOptions{true, true, true, /*throwOnError*/ true});
}

} // namespace velkari
