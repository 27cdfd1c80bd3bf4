#pragma once
// VelkariApi: the single gateway to the server's REST API. It holds the
// session, mirrors it to the store, and runs every operation through one
// pipeline (fresh token, standard headers, cookies, one retry after a 401,
// envelope decoding).
#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "api_request.h"
#include "key_value_store.h"
#include "models/models.h"
#include "session_key_source.h"
#include "session_store.h"
#include "shared_outcome.h"

namespace velkari {

// Names of the persisted session entries.
namespace sessionKeys {
inline const QString access = QStringLiteral("velkari.access");
inline const QString refresh = QStringLiteral("velkari.refresh");
inline const QString accessExpire = QStringLiteral("velkari.access.expire");
inline const QString refreshExpire = QStringLiteral("velkari.refresh.expire");
inline const QString cookies = QStringLiteral("velkari.cookies");
inline const QString user = QStringLiteral("velkari.user");
} // namespace sessionKeys

inline const QString velkariPlatform = QStringLiteral("windows");
inline const QString velkariDeviceName = QStringLiteral("Velkari Windows");

// A whole HTTP answer.
struct RawResponse {
    int status = 0;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

class VelkariApi : public QObject {
    Q_OBJECT
public:
    // `client` must outlive the API client (createVelkariHttpClient()); with no
    // parent of its own it becomes this object's child. `keys` defaults to the
    // operating system's keyring. `baseUri` defaults to Settings::current().
    VelkariApi(std::shared_ptr<KeyValueStore> store, QNetworkAccessManager *client,
               std::shared_ptr<SessionKeySource> keys = {}, std::optional<QUrl> baseUri = std::nullopt,
               QObject *parent = nullptr);
    ~VelkariApi() override;

    // ---- session ----
    QCoro::Task<void> loadSession();
    void clearSession();
    // Grows with every clearSession(): an answer to a request made under an
    // earlier value belongs to a session that has ended.
    quint64 sessionGeneration() const { return m_sessionGeneration; }
    bool hasSession() const;
    std::optional<QString> accessToken() const { return m_accessToken; }
    std::optional<AppUser> currentUser() const { return m_currentUser; }
    // True when the session lives in memory only (no keyring was reachable).
    bool sessionIsMemoryOnly() const { return m_session->isMemoryOnly(); }
    QCoro::Task<QString> validAccessToken();
    // The key that seals the local store, derived from the keyring's session
    // key; empty where no keyring is reachable. Never throws.
    QCoro::Task<QByteArray> localStoreKey();

    // ---- addresses ----
    QUrl baseUri() const { return m_baseUri; }
    // A request during which no byte moved either way for this long fails as
    // a transport error (30 s); one that keeps moving is never cut. Tests
    // shorten it.
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }
    QUrl resolveUrl(const QString &path, const Query &query = {}) const;
    // Whether credentials (bearer token, cookies) may go to `url`.
    bool isBaseOrigin(const QUrl &url) const;

    // ---- session operations ----
    QCoro::Task<ApiResult<AppUser>> login(QString email, QString password, QString securityCode,
                                          std::optional<QString> botToken = std::nullopt);
    QCoro::Task<void> logout();
    QCoro::Task<AppUser> me();
    QCoro::Task<ChatDashboard> chats();
    QCoro::Task<ApiResult<void>> registerNotificationDevice();
    QCoro::Task<RealtimeConfig> realtimeConfig();
    QCoro::Task<QByteArray> bytes(QString url);
    // The same request as bytes(), with the body written to `sink` as it
    // arrives, so a large file never sits in memory whole. On a failure the
    // sink may hold part of the body: the caller discards it.
    QCoro::Task<void> download(QString url, QIODevice *sink);

    // ---- account ----
    QCoro::Task<ApiResult<SecurityChallenge>> securityCode(QString purpose);
    // data: the new user's velkariCode.
    QCoro::Task<ApiResult<QString>> registerAccount(QString name, std::optional<QString> nickname, QString age,
                                                    QString gender, QString email, QString password,
                                                    QString confirmPassword, QString securityCode,
                                                    std::optional<QString> botToken, UploadFile photo);
    QCoro::Task<ApiResult<void>> confirmEmail(QString token);
    QCoro::Task<ApiResult<void>> resendVerification(QString email, QString securityCode,
                                                    std::optional<QString> botToken = std::nullopt);
    QCoro::Task<ApiResult<void>> forgotPassword(QString email, QString securityCode,
                                                std::optional<QString> botToken = std::nullopt);
    QCoro::Task<ApiResult<void>> resetPassword(QString token, QString password, QString confirmPassword,
                                               QString securityCode, std::optional<QString> botToken = std::nullopt);
    QCoro::Task<ApiResult<void>> changePassword(QString currentPassword, QString newPassword, QString confirmPassword);
    QCoro::Task<AppUser> updateNickname(QString nickname);
    QCoro::Task<ApiResult<void>> updateProfilePhoto(UploadFile file);
    QCoro::Task<ApiResult<void>> updateRingtone(UploadFile file);

    // ---- conversations ----
    QCoro::Task<DirectThread> directThread(QString code, std::optional<qint64> beforeId = std::nullopt);
    QCoro::Task<GroupThread> groupThread(qint64 groupId, std::optional<qint64> beforeId = std::nullopt);
    QCoro::Task<ApiResult<void>> markDirectRead(QString code, qint64 lastMessageId);
    QCoro::Task<ApiResult<void>> markGroupRead(qint64 groupId, qint64 lastMessageId);
    // `control`, when given, follows the upload and can abort it (RequestAborted).
    QCoro::Task<ChatMessage> sendMessage(std::optional<UploadFile> file, QString content, std::optional<qint64> groupId,
                                         std::optional<QString> receiverCode,
                                         std::shared_ptr<RequestControl> control = {});
    QCoro::Task<ApiResult<void>> deleteMessage(qint64 messageId);

    // ---- users, friends, blocks, reports ----
    QCoro::Task<QList<AppUser>> searchUsers(QString q);
    QCoro::Task<AppUser> addFriend(QString code);
    QCoro::Task<ApiResult<void>> removeFriend(QString code);
    QCoro::Task<ApiResult<void>> block(QString code);
    QCoro::Task<ApiResult<void>> unblock(QString code);
    QCoro::Task<ApiResult<void>> reportUser(QString code, UploadFile evidence, QString reason);

    // ---- groups, invitations, voice rooms ----
    QCoro::Task<ChatGroup> createGroup(QString name, std::optional<UploadFile> photo = std::nullopt);
    QCoro::Task<ApiResult<void>> acceptInvite(qint64 invitationId);
    QCoro::Task<ApiResult<void>> declineInvite(qint64 invitationId);
    QCoro::Task<ApiResult<void>> inviteToGroup(qint64 groupId, QString code);
    QCoro::Task<ApiResult<void>> removeMember(qint64 groupId, qint64 userId);
    QCoro::Task<ApiResult<void>> leaveGroup(qint64 groupId);
    QCoro::Task<ApiResult<void>> deleteGroup(qint64 groupId);
    QCoro::Task<ApiResult<void>> createVoiceRoom(qint64 groupId, QString name);
    QCoro::Task<ApiResult<void>> deleteVoiceRoom(qint64 groupId, qint64 roomId);

    // ---- administration ----
    QCoro::Task<AdminPanelData> adminPanel(QString q = {});
    QCoro::Task<ApiResult<void>> promote(QString email);
    QCoro::Task<ApiResult<void>> banUser(qint64 userId, QString reason);
    QCoro::Task<ApiResult<void>> unbanUser(qint64 userId);
    QCoro::Task<ApiResult<void>> deleteUser(qint64 userId);
    QCoro::Task<ApiResult<void>> resolveReport(qint64 reportId, QString note);

signals:
    // The tokens or the signed-in user changed (sign-in, refresh, clearing).
    void sessionChanged();

private:
    struct SendOptions {
        bool auth = true;
        bool retry = true;
        bool mobileHeader = true;
        bool throwOnError = false;
    };

    ApiRequest makeRequest(const QByteArray &method, const QString &path, bool absolute = false,
                           std::optional<JsonMembers> body = std::nullopt, const Query &query = {}) const;
    ApiRequest makeMultipart(const QString &path, const QList<UploadFile> &files,
                             const QList<QPair<QString, QString>> &fields = {}) const;
    // These three are plain functions that hand a named builder to their
    // coroutine: g++ 12 destroys a lambda passed straight into a coroutine
    // parameter twice, so a builder lambda must never be one.
    QCoro::Task<RawResponse> sendRaw(RequestBuilder builder, SendOptions options);
    QCoro::Task<ApiResult<QJsonValue>> sendJson(RequestBuilder builder, bool auth = true, bool mobileHeader = true,
                                                bool retry = true);
    QCoro::Task<ApiResult<void>> sendEmpty(RequestBuilder builder, bool auth = true);
    QCoro::Task<RawResponse> sendRawTask(RequestBuilder builder, SendOptions options);
    QCoro::Task<ApiResult<QJsonValue>> sendJsonTask(RequestBuilder builder, bool auth, bool mobileHeader, bool retry);
    QCoro::Task<ApiResult<void>> sendEmptyTask(RequestBuilder builder, bool auth);
    // `request` lives in the awaiting caller's frame.
    QCoro::Task<RawResponse> transmit(const ApiRequest &request, bool auth, bool mobileHeader);
    QNetworkRequest applyHeaders(const ApiRequest &request, const QUrl &url, bool auth, bool mobileHeader) const;
    void captureCookies(const RawResponse &response);
    QCoro::Task<void> ensureFreshToken();
    // Refreshes the tokens, or waits for the refresh that is already running
    // and takes its outcome: a server that rotates refresh tokens may take a
    // second use of one for theft and end the session.
    QCoro::Task<bool> refreshSession();
    QCoro::Task<bool> sendRefresh();
    QCoro::Task<void> sendLogout(std::shared_ptr<detail::SharedOutcome<std::exception_ptr>> outcome);
    void storeTokens(const QJsonObject &object);
    void storeCurrentUser(const AppUser &user);
    QCoro::Task<void> openStore();
    static TransportException destroyedError();

    QUrl m_baseUri;
    QPointer<QNetworkAccessManager> m_client;
    SessionStore *m_session = nullptr;

    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    std::optional<QDateTime> m_accessTokenExpiresAt;
    std::optional<QDateTime> m_refreshTokenExpiresAt;
    std::optional<QString> m_cookieHeader;
    std::optional<AppUser> m_currentUser;

    // The refresh in flight, if any.
    std::shared_ptr<detail::SharedOutcome<bool>> m_refreshRun;
    // Without the server's cookie, the request that went to fetch it; the others wait for its answer.
    std::shared_ptr<detail::SharedOutcome<bool>> m_cookieFetch;
    // Counts clearSession(): an answer to a request sent before the session
    // was cleared stores neither tokens nor cookies.
    quint64 m_sessionGeneration = 0;
    std::chrono::milliseconds m_idleTimeout{std::chrono::seconds(30)};
};

} // namespace velkari
