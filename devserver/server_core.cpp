/*
 * Starts the development server and gives the route handlers their common operations on users,
 * sessions, groups and uploads. start() checks the options, opens and migrates the database,
 * prepares storage and routes, and only then listens. A signed request passes from the router
 * through authenticateBearer, which resolves its token to a user, before the handler runs. Sign-in
 * goes the other way: createSession makes the row that issueTokens then attaches tokens to. Most
 * helpers read the database afresh on each call, and those that refuse a request throw HttpError
 * for the router to turn into a reply.
 */
#include "server_core.h"

#include "account_routes.h"
#include "admin_routes.h"
#include "chat_routes.h"
#include "crypto.h"
#include "demo_seed.h"
#include "group_routes.h"
#include "http_front.h"
#include "hub.h"
#include "messages.h"
#include "multipart.h"
#include "schema.h"
#include "social_routes.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QTcpServer>

namespace velkari::devserver {

namespace {
// 30 days come to 2,592,000,000 ms, more than a 32-bit int can hold, hence the LL.
constexpr qint64 kRefreshTtlMs = 30LL * 24 * 3600 * 1000;
// 32 characters; I, O, 0 and 1 are left out because they are easily confused when read aloud or
// typed.
const QString kCodeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
} // namespace

ServerCore::ServerCore(DevServer::Options o)
    : options(std::move(o))
{
}

ServerCore::~ServerCore()
{
    // The hub's sockets refer to the core; close them before the rest goes.
    hub.reset();
    http.reset();
}

qint64 ServerCore::nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString ServerCore::isoUtc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

bool ServerCore::start(QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Comes first because tokens, user codes and password hashes all depend on it.
    if (!crypto::init())
        return fail(QStringLiteral("libsodium could not be initialised"));
    if (options.dataDir.isEmpty())
        return fail(QStringLiteral("no data directory given"));
    if (!QDir().mkpath(options.dataDir))
        return fail(QStringLiteral("cannot create the data directory %1").arg(options.dataDir));
    if (options.accessTtlSeconds < 5)
        return fail(QStringLiteral("the access-token lifetime must be at least 5 seconds"));
    if (options.maxUploadMb < 1 || options.maxUploadMb > 1024)
        return fail(QStringLiteral("the upload limit must be between 1 and 1024 MB"));
    if (!options.botCheckSiteKey.isEmpty() && options.botCheckToken.isEmpty())
        return fail(QStringLiteral("a bot-check site key needs a bot-check token"));
    const QDir dir(options.dataDir);
    QString dbError;
    if (!db.open(dir.absoluteFilePath(QStringLiteral("velkari.sqlite3")), &dbError))
        return fail(QStringLiteral("cannot open the database: %1").arg(dbError));
    try {
        migrateSchema(db);
    } catch (const std::exception &e) {
        return fail(QStringLiteral("cannot migrate the database: %1").arg(QString::fromUtf8(e.what())));
    }
    // Receives error itself, so this failure does not go through fail().
    if (!files.setRoot(options.dataDir, error))
        return false;
    outbox.setFile(dir.absoluteFilePath(QStringLiteral("outbox.log")));
    challenges.setBotCheck(options.botCheckSiteKey, options.botCheckToken);

    registerRoutes();
    if (options.seedDemo) {
        try {
            seedDemo(*this);
        } catch (const std::exception &e) {
            return fail(QStringLiteral("cannot seed the demo data: %1").arg(QString::fromUtf8(e.what())));
        }
    }

    // Created after seeding, so a refresh requested while seeding finds no hub and does nothing.
    hub = std::make_unique<Hub>(*this);
    http = std::make_unique<HttpFront>(*this);
    // The parent owns the socket from the start, so it is also freed when listening fails.
    auto *tcp = new QTcpServer(http.get());
    if (!tcp->listen(options.host, options.port))
        return fail(QStringLiteral("cannot listen on %1:%2: %3")
                        .arg(options.host.toString())
                        .arg(options.port)
                        .arg(tcp->errorString()));
    http->bind(tcp);
    // Read back from the socket, because with port 0 the system picks a free one. baseUrl()
    // depends on this value.
    m_port = tcp->serverPort();
    return true;
}

QUrl ServerCore::baseUrl() const
{
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    QHostAddress host = options.host;
    // A wildcard address is for listening, not for connecting to, so the URL names the loopback
    // host instead.
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4)
        host = QHostAddress::LocalHost;
    else if (host == QHostAddress::AnyIPv6)
        host = QHostAddress::LocalHostIPv6;
    u.setHost(host.toString());
    u.setPort(m_port);
    u.setPath(QStringLiteral("/"));
    return u;
}

QUrl ServerCore::hubUrlFor(const Request &request) const
{
    QUrl u = baseUrl();
    // Hand out the address the client reached us by, so the hub is on the same origin.
    if (!request.host.isEmpty()) {
        QUrl asked(QStringLiteral("http://") + request.host + QStringLiteral("/"));
        if (asked.isValid() && !asked.host().isEmpty())
            u = asked;
    }
    u.setPath(QString::fromLatin1(kHubPath));
    return u;
}

QString ServerCore::bearerOf(const Request &request)
{
    const QByteArray auth = request.header("authorization").trimmed();
    // The scheme and its space take 7 characters, and its letter case does not matter. A header
    // with nothing after the scheme gives an empty token, which authenticateBearer answers with
    // 401.
    if (auth.size() > 7 && auth.left(7).compare("Bearer ", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(auth.mid(7).trimmed());
    return {};
}

AuthUser ServerCore::authenticateBearer(const QString &token) const
{
    if (token.isEmpty())
        throw HttpError{401, msg::kAuthRequired};
    // The cast is needed to query from a const method; the statement only reads.
    auto &database = const_cast<Database &>(db);
    // The table holds digests, so the presented token is digested before the lookup. Role and ban
    // are read from the user's row on each request, so a change to either takes effect at once,
    // even for tokens already issued.
    auto q = database.exec(QStringLiteral("SELECT a.expires_at, s.id, u.id, u.code, u.role, u.is_banned, u.ban_reason "
                                          "FROM access_tokens a JOIN sessions s ON s.id = a.session_id "
                                          "JOIN users u ON u.id = s.user_id WHERE a.token_hash = ?"),
                           {crypto::tokenDigest(token)});
    // Unknown and expired tokens get the same answer. A token whose expiry equals the current
    // millisecond already counts as expired.
    if (!q.next() || q.value(0).toLongLong() <= nowMs())
        throw HttpError{401, msg::kAuthExpired};
    if (q.value(5).toBool())
        throw HttpError{403, msg::kBanned};
    AuthUser user;
    user.sessionId = q.value(1).toLongLong();
    user.id = q.value(2).toLongLong();
    user.code = q.value(3).toString();
    user.role = q.value(4).toString();
    return user;
}

qint64 ServerCore::createSession(qint64 userId, const QString &platform, const QString &deviceName)
{
    // Old, expired tokens go when someone signs in; nothing else needs them.
    db.exec(QStringLiteral("DELETE FROM access_tokens WHERE expires_at < ?"), {nowMs()});
    // Runs after the expired access tokens are gone, so a session survives if it has a valid
    // refresh token or any access token left. NOT IN would match nothing if a subquery returned
    // NULL; both session_id columns are NOT NULL. The new session has no tokens yet, so
    // issueTokens must follow before another createSession, whose cleanup would delete it.
    db.exec(QStringLiteral("DELETE FROM sessions WHERE id NOT IN (SELECT session_id FROM refresh_tokens "
                           "WHERE expires_at > ?) AND id NOT IN (SELECT session_id FROM access_tokens)"),
            {nowMs()});
    return db.insert(QStringLiteral("INSERT INTO sessions (user_id, device_platform, device_name, created_at) "
                                    "VALUES (?, ?, ?, ?)"),
                     {userId, platform.left(40), deviceName.left(120), nowMs()});
}

QJsonObject ServerCore::issueTokens(qint64 sessionId)
{
    const QString access = crypto::randomToken();
    const QString refresh = crypto::randomToken();
    const qint64 now = nowMs();
    // Widened before multiplying, so that a long lifetime in seconds does not overflow as
    // milliseconds.
    const qint64 accessExp = now + qint64(options.accessTtlSeconds) * 1000;
    const qint64 refreshExp = now + kRefreshTtlMs;
    // Only digests are stored. The plain tokens exist just in the returned object and cannot be
    // recovered later.
    db.exec(QStringLiteral("INSERT INTO access_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)"),
            {crypto::tokenDigest(access), sessionId, accessExp});
    db.exec(QStringLiteral("INSERT INTO refresh_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)"),
            {crypto::tokenDigest(refresh), sessionId, refreshExp});
    return QJsonObject{{QStringLiteral("accessToken"), access},
                       {QStringLiteral("refreshToken"), refresh},
                       {QStringLiteral("accessTokenExpiresAtUtc"), isoUtc(accessExp)},
                       {QStringLiteral("refreshTokenExpiresAtUtc"), isoUtc(refreshExp)}};
}

QString ServerCore::newUserCode()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString code = QStringLiteral("VK") + crypto::randomText(6, kCodeAlphabet);
        // Six characters from 32 give about 1.07 billion codes, so a repeat is rare and 100 tries
        // are ample. The UNIQUE constraint on the column still guards the insert itself.
        if (!db.scalar(QStringLiteral("SELECT 1 FROM users WHERE code = ?"), {code}).isValid())
            return code;
    }
    throw DbError("no free user code");
}

qint64 ServerCore::insertUser(const QString &email, const QString &passwordHash, const QString &name,
                              const QString &nickname, const QString &gender, std::optional<int> age,
                              const QString &role, bool confirmed, const QString &photoFile)
{
    // Empty optional texts are stored as NULL. The role is NOT NULL, and an explicit NULL would
    // not trigger the column's default, so COALESCE supplies the empty string. The e-mail is
    // lower-cased because UNIQUE compares exactly and would accept two spellings of one address.
    return db.insert(
        QStringLiteral(
            "INSERT INTO users (code, email, name, nickname, gender, age, password_hash, role, "
            "email_confirmed, photo_file, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, COALESCE(?, ''), ?, ?, ?)"),
        {newUserCode(), email.trimmed().toLower(), name, nickname.isEmpty() ? QVariant() : QVariant(nickname),
         gender.isEmpty() ? QVariant() : QVariant(gender), age ? QVariant(*age) : QVariant(), passwordHash, role,
         confirmed ? 1 : 0, photoFile.isEmpty() ? QVariant() : QVariant(photoFile), nowMs()});
}

qint64 ServerCore::userIdByCode(const QString &code)
{
    const QVariant id = db.scalar(QStringLiteral("SELECT id FROM users WHERE code = ?"), {code});
    if (!id.isValid())
        throw HttpError{404, msg::kUserNotFound};
    return id.toLongLong();
}

bool ServerCore::isBlockedEitherWay(qint64 a, qint64 b)
{
    // The pair is bound in both orders, so it does not matter who blocked whom.
    return db
        .scalar(QStringLiteral("SELECT 1 FROM blocks WHERE (blocker_id = ? AND blocked_id = ?) "
                               "OR (blocker_id = ? AND blocked_id = ?)"),
                {a, b, b, a})
        .isValid();
}

bool ServerCore::isMember(qint64 groupId, qint64 userId)
{
    return db
        .scalar(QStringLiteral("SELECT 1 FROM group_members WHERE group_id = ? AND user_id = ?"), {groupId, userId})
        .isValid();
}

void ServerCore::requireMember(qint64 groupId, qint64 userId)
{
    // The group is checked first, so a missing group gives 404 and only an existing one can give
    // 403.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM groups WHERE id = ?"), {groupId}).isValid())
        throw HttpError{404, msg::kGroupNotFound};
    if (!isMember(groupId, userId))
        throw HttpError{403, msg::kNotMember};
}

QString ServerCore::displayNameOf(qint64 userId)
{
    auto q = db.exec(QStringLiteral("SELECT name, nickname FROM users WHERE id = ?"), {userId});
    if (!q.next())
        return {};
    // A NULL nickname reads as an empty string, so the name is used; an unknown user gives an
    // empty result.
    const QString nick = q.value(1).toString();
    return nick.isEmpty() ? q.value(0).toString() : nick;
}

QString ServerCore::codeOf(qint64 userId)
{
    return db.scalar(QStringLiteral("SELECT code FROM users WHERE id = ?"), {userId}).toString();
}

QString ServerCore::passwordHash(const QString &password)
{
    // Password hashing is slow by design, so a password hashed earlier in this run is answered
    // from memory. The key is a digest, which keeps the plain password out of the cache.
    const QString key = crypto::tokenDigest(password);
    auto it = m_hashCache.constFind(key);
    if (it != m_hashCache.constEnd())
        return *it;
    const QString hash = crypto::hashPassword(password);
    if (hash.isEmpty())
        throw DbError("password hashing failed");
    m_hashCache.insert(key, hash);
    return hash;
}

FormData ServerCore::readForm(const Request &request) const
{
    return parseMultipart(request.header("content-type"), request.body);
}

StoredUpload ServerCore::storeUpload(const FormPart &part)
{
    // The limit itself is allowed: at 10 MB, 10,485,760 bytes pass and one more gives 413.
    if (part.data.size() > qint64(options.maxUploadMb) * 1024 * 1024)
        throw HttpError{413, msg::kTooLarge.arg(options.maxUploadMb)};
    if (part.data.isEmpty())
        throw HttpError{400, msg::kFileRequired};
    return files.save(part.data, part.fileName.value_or(QString()));
}

QList<qint64> ServerCore::memberIds(qint64 groupId)
{
    QList<qint64> ids;
    auto q = db.exec(QStringLiteral("SELECT user_id FROM group_members WHERE group_id = ?"), {groupId});
    while (q.next())
        ids.append(q.value(0).toLongLong());
    return ids;
}

void ServerCore::requestRefresh(const QList<qint64> &userIds, const QString &reason, qint64 groupId)
{
    if (!hub)
        return;
    // Built once, so all recipients get the same changeId. The group fields appear only for a
    // positive groupId.
    QJsonObject change{
        {QStringLiteral("eventType"), QStringLiteral("refresh")},
        {QStringLiteral("changeId"), QStringLiteral("refresh:%1:%2").arg(reason, crypto::randomToken(9))},
        {QStringLiteral("reason"), reason}};
    if (groupId > 0) {
        change.insert(QStringLiteral("conversationKind"), QStringLiteral("group"));
        change.insert(QStringLiteral("groupId"), groupId);
    }
    for (const qint64 id : userIds)
        hub->sendToUser(id, QStringLiteral("RefreshRequested"), QJsonArray{change});
}

void ServerCore::registerRoutes()
{
    router.setAuthenticator([this](const Request &r) { return authenticateBearer(bearerOf(r)); });
    // The router takes the first match in order of registration, so a literal path must be added
    // before a placeholder pattern that would also fit it.
    registerAccountRoutes(*this);
    registerChatRoutes(*this);
    registerSocialRoutes(*this);
    registerGroupRoutes(*this);
    registerAdminRoutes(*this);
}

} // namespace velkari::devserver
