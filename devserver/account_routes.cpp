// Session and account endpoints: security codes, sign-in, refresh, sign-out,
// registration with e-mail confirmation, password recovery and the profile.
#include "account_routes.h"

#include "crypto.h"
#include "hub.h"
#include "json_shapes.h"
#include "messages.h"
#include "multipart.h"
#include "server_core.h"

#include <QMimeDatabase>
#include <QRegularExpression>

namespace velkari::devserver {

namespace {

// Handlers take a request, work on the shared ServerCore and return a Reply, or throw HttpError to
// refuse. An account is created unconfirmed with a mailed token, and login is refused until that
// token comes back through confirmEmail or a password reset. Login opens a session row, and
// refresh tokens hang off it, so deleting the row ends every refresh under it. Public form and
// JSON posts, apart from refresh, must first pass a challenge issued for the same client and
// purpose. Multi-step database changes run in a Transaction, while uploaded files lie outside it
// and are removed by hand.
constexpr qint64 kConfirmTtlMs = 48LL * 3600 * 1000;
// One hour: 3600 × 1000 = 3,600,000 ms, against 172,800,000 ms (48 hours) for a confirmation
// token. Both are added to nowMs() when the token is stored.
constexpr qint64 kResetTtlMs = 3600LL * 1000;
// How long after its first rotation a refresh token may still be presented, in milliseconds. With
// strictRefresh set this allowance is not used.
constexpr qint64 kRotationGraceMs = 30 * 1000;

bool validEmail(const QString &email)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s\"<>]+@[^@\\s\"<>]+\\.[^@\\s\"<>]+$"));
    return email.size() <= 254 && re.match(email).hasMatch();
}

// Shared by registration, reset and change, so that the three accept the same passwords: 8 to 512
// UTF-16 units, both ends included. The password is not trimmed, so spaces count. Returns quietly
// or throws 400.
void checkNewPassword(const QString &password, const QString &confirm)
{
    if (password != confirm)
        throw HttpError{400, msg::kPasswordMismatch};
    if (password.size() < 8)
        throw HttpError{400, msg::kPasswordShort};
    if (password.size() > 512)
        throw HttpError{400, msg::kBadField.arg(QStringLiteral("password"))};
}

// Only the digest goes into the database; the plain token exists in the mail and in the return
// value. Earlier tokens of the same user are left alone, so after a resend both the old and the
// new one work until used or expired.
QString sendMailToken(ServerCore &core, qint64 userId, const QString &email, const QString &kind, qint64 ttlMs)
{
    const QString token = crypto::randomToken(24);
    core.db.exec(QStringLiteral("INSERT INTO mail_tokens (token_hash, user_id, kind, expires_at) VALUES (?, ?, ?, ?)"),
                 {crypto::tokenDigest(token), userId, kind, ServerCore::nowMs() + ttlMs});
    core.outbox.send(kind, email, token);
    return token;
}

// Takes a mail token: gives its user and marks it used, or throws 400.
qint64 useMailToken(ServerCore &core, const QString &token, const QString &kind)
{
    // The token is trimmed here and again before hashing, because a stray space or newline from
    // copying it out of a mail would change the digest.
    if (token.trimmed().isEmpty())
        throw HttpError{400, msg::kTokenInvalid};
    const QString digest = crypto::tokenDigest(token.trimmed());
    // Kind is part of the lookup, so a confirmation token cannot reset a password. Unknown, used,
    // expired and wrong-kind tokens all give no row and hence the same answer. A token whose
    // expires_at equals the current time has already expired.
    auto q = core.db.exec(QStringLiteral("SELECT user_id FROM mail_tokens WHERE token_hash = ? AND kind = ? "
                                         "AND used_at IS NULL AND expires_at > ?"),
                          {digest, kind, ServerCore::nowMs()});
    if (!q.next())
        throw HttpError{400, msg::kTokenInvalid};
    const qint64 userId = q.value(0).toLongLong();
    // Callers open their Transaction before calling, so that this mark and the change the token
    // pays for are committed together.
    core.db.exec(QStringLiteral("UPDATE mail_tokens SET used_at = ? WHERE token_hash = ?"),
                 {ServerCore::nowMs(), digest});
    return userId;
}

// Adds or updates one row per user, platform and name, which relies on a unique key over those
// three columns. The texts are cut before they are used as the key, so two names that differ only
// after the 120th character share a row.
void registerDevice(ServerCore &core, qint64 userId, const QJsonObject &body)
{
    const QString platform = jsonText(body, QStringLiteral("devicePlatform")).left(40);
    const QString name = jsonText(body, QStringLiteral("deviceName")).left(120);
    // Missing and null both mean enabled, through toBool(true) below. Any other non-boolean, such
    // as "false" in quotes or 0, is refused, because toBool(true) would silently turn it into
    // true.
    const auto enabled = body.value(QStringLiteral("notificationsEnabled"));
    if (!enabled.isUndefined() && !enabled.isNull() && !enabled.isBool())
        throw HttpError{400, msg::kBadField.arg(QStringLiteral("notificationsEnabled"))};
    core.db.exec(
        QStringLiteral("INSERT INTO devices (user_id, platform, name, notifications_enabled, updated_at) "
                       "VALUES (?, ?, ?, ?, ?) ON CONFLICT (user_id, platform, name) DO UPDATE SET "
                       "notifications_enabled = excluded.notifications_enabled, updated_at = excluded.updated_at"),
        {userId, platform, name, enabled.toBool(true) ? 1 : 0, ServerCore::nowMs()});
}

Reply login(ServerCore &core, Request &r)
{
    const QJsonObject body = r.jsonBody();
    const QString email = jsonText(body, QStringLiteral("email")).trimmed().toLower();
    const QString password = jsonText(body, QStringLiteral("password"));
    // The challenge comes before any account lookup. No result is looked at, so a failed challenge
    // can stop the request only by throwing.
    core.challenges.verify(r.clientId, QStringLiteral("login"), jsonText(body, QStringLiteral("securityCode")),
                           jsonText(body, QStringLiteral("botToken")));
    if (email.isEmpty() || password.isEmpty())
        throw HttpError{400, msg::kWrongLogin};
    auto q = core.db.exec(QStringLiteral("SELECT id, password_hash, email_confirmed, is_banned, ban_reason "
                                         "FROM users WHERE email = ?"),
                          {email});
    // An unknown address and a wrong password give the same answer. The ban and confirmation
    // checks come after this one, so the state of an account is told only to someone who has its
    // password.
    if (!q.next() || !crypto::verifyPassword(q.value(1).toString(), password))
        throw HttpError{401, msg::kWrongLogin};
    const qint64 userId = q.value(0).toLongLong();
    if (q.value(3).toBool()) {
        const QString reason = q.value(4).toString().trimmed();
        throw HttpError{403, reason.isEmpty() ? msg::kBanned : msg::kBannedReason.arg(reason)};
    }
    if (!q.value(2).toBool())
        throw HttpError{403, msg::kNotConfirmed};

    // Session, tokens and device row are committed together. If registerDevice rejects
    // notificationsEnabled, the exception leaves before the commit and the sign-in fails with 400.
    Transaction tx(core.db);
    const qint64 session = core.createSession(userId, jsonText(body, QStringLiteral("devicePlatform")),
                                              jsonText(body, QStringLiteral("deviceName")));
    QJsonObject data = core.issueTokens(session);
    // The session takes the device fields in either case, but a devices row is written only when
    // the client sends the deviceName key, even with an empty value.
    if (body.contains(QStringLiteral("deviceName")))
        registerDevice(core, userId, body);
    tx.commit();
    data.insert(QStringLiteral("user"), userJsonById(core, userId, true));
    return Reply::ok(msg::kLoggedIn, data);
}

// Swaps a refresh token for new tokens in the same session. The old token is not deleted but
// stamped with rotated_at, which is how a second use of it is recognised.
Reply refresh(ServerCore &core, Request &r)
{
    const QJsonObject body = r.jsonBody();
    const QString token = jsonText(body, QStringLiteral("refreshToken"));
    if (token.isEmpty())
        throw HttpError{401, msg::kRefreshInvalid};
    const QString digest = crypto::tokenDigest(token);
    // The inner joins make a token useless once its session is gone: no row comes back, and the
    // client gets the same 401 as for an unknown token.
    auto q = core.db.exec(QStringLiteral("SELECT t.session_id, t.expires_at, t.rotated_at, u.id, u.is_banned "
                                         "FROM refresh_tokens t JOIN sessions s ON s.id = t.session_id "
                                         "JOIN users u ON u.id = s.user_id WHERE t.token_hash = ?"),
                          {digest});
    const qint64 now = ServerCore::nowMs();
    if (!q.next() || q.value(1).toLongLong() <= now)
        throw HttpError{401, msg::kRefreshInvalid};
    const qint64 session = q.value(0).toLongLong();
    const qint64 userId = q.value(3).toLongLong();
    // Checked before anything is written, so a banned user's token is not marked as rotated. Login
    // checks the ban too, but a session opened earlier would otherwise go on refreshing.
    if (q.value(4).toBool())
        throw HttpError{403, msg::kBanned};
    Transaction tx(core.db);
    if (!q.value(2).isNull()) {
        // A rotated token used again: allowed briefly, because a client may refresh twice
        // at once; later (or at once, when strict) it means the token leaked, so the
        // whole session ends.
        if (core.options.strictRefresh || now - q.value(2).toLongLong() > kRotationGraceMs) {
            // The delete must be committed before the throw, since leaving the block without a
            // commit would lose it. For the limit: a token rotated at 100,000 ms is still accepted
            // at 130,000 (difference 30,000, not greater) and ends the session at 130,001.
            core.db.exec(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {session});
            tx.commit();
            throw HttpError{401, msg::kRefreshInvalid};
        }
    } else {
        // Stamped on the first use only. A repeat inside the grace period does not move the time,
        // so the period cannot be stretched by using the token again and again.
        core.db.exec(QStringLiteral("UPDATE refresh_tokens SET rotated_at = ? WHERE token_hash = ?"), {now, digest});
    }
    // Reached on first use and on a tolerated repeat, so two refreshes at once each get working
    // tokens for the one session.
    QJsonObject data = core.issueTokens(session);
    tx.commit();
    data.insert(QStringLiteral("user"), userJsonById(core, userId, true));
    return Reply::ok(msg::kRefreshed, data);
}

// Reads a multipart form, whose field names are capitalised, unlike the JSON bodies elsewhere.
// Cheap checks come first, then the address lookup, the password hash and the upload, so most
// refusals happen before anything is stored.
Reply registerAccount(ServerCore &core, Request &r)
{
    const FormData form = core.readForm(r);
    core.challenges.verify(r.clientId, QStringLiteral("register"),
                           form.text(QStringLiteral("SecurityCode")).value_or(QString()),
                           form.text(QStringLiteral("BotToken")).value_or(QString()));
    const QString name = form.text(QStringLiteral("Name")).value_or(QString()).trimmed();
    const QString nickname = form.text(QStringLiteral("Nickname")).value_or(QString()).trimmed();
    const QString email = form.text(QStringLiteral("Email")).value_or(QString()).trimmed().toLower();
    const QString password = form.text(QStringLiteral("Password")).value_or(QString());
    const QString confirm = form.text(QStringLiteral("ConfirmPassword")).value_or(QString());
    const QString gender = form.text(QStringLiteral("Gender")).value_or(QString()).trimmed();
    // toInt gives 0 for missing or unreadable text; ageOk tells that apart from a real number, so
    // "12a" is refused as well as 12. Ages 13 and 120 are accepted.
    bool ageOk = false;
    const int age = form.text(QStringLiteral("Age")).value_or(QString()).trimmed().toInt(&ageOk);
    if (name.isEmpty() || email.isEmpty() || password.isEmpty())
        throw HttpError{400, msg::kFieldsRequired};
    if (name.size() > 80)
        throw HttpError{400, msg::kNameTooLong};
    if (nickname.size() > 40)
        throw HttpError{400, msg::kNicknameTooLong};
    if (!validEmail(email))
        throw HttpError{400, msg::kBadEmail};
    if (!ageOk || age < 13 || age > 120)
        throw HttpError{400, msg::kBadAge};
    static const QStringList genders
        = {QStringLiteral("Belirtmek istemiyorum"), QStringLiteral("Kadın"), QStringLiteral("Erkek")};
    // Gender is optional, but when given it must match one of the listed texts exactly, including
    // case.
    if (!gender.isEmpty() && !genders.contains(gender))
        throw HttpError{400, msg::kBadGender};
    checkNewPassword(password, confirm);
    const FormPart *photo = form.file(QStringLiteral("ProfilePhoto"));
    if (!photo || photo->data.isEmpty())
        throw HttpError{400, msg::kPhotoRequired};
    if (core.db.scalar(QStringLiteral("SELECT 1 FROM users WHERE email = ?"), {email}).isValid())
        throw HttpError{409, msg::kEmailTaken};
    const QString hash = crypto::hashPassword(password);
    // An empty hash means that hashing failed. It must not reach the users table as a password.
    if (hash.isEmpty())
        throw DbError("password hashing failed");
    // The file type is known only from the result of storing, so a photo that turns out not to be
    // an image is already on disk and has to be removed before the refusal.
    const StoredUpload stored = core.storeUpload(*photo);
    if (stored.fileType != QLatin1String("image")) {
        core.files.remove(stored.storedName);
        throw HttpError{400, msg::kNotImage};
    }
    // The database transaction does not cover the file store. When the insert or the mail fails,
    // the catch block removes the photo that no user row will name, then passes the error on.
    try {
        Transaction tx(core.db);
        const qint64 id
            = core.insertUser(email, hash, name, nickname, gender, age, QString(), false, stored.storedName);
        sendMailToken(core, id, email, QStringLiteral("confirm-email"), kConfirmTtlMs);
        tx.commit();
        return Reply::ok(msg::kRegistered, QJsonObject{{QStringLiteral("velkariCode"), core.codeOf(id)}});
    } catch (...) {
        core.files.remove(stored.storedName);
        throw;
    }
}

Reply confirmEmail(ServerCore &core, Request &r)
{
    Transaction tx(core.db);
    // FullyDecoded turns percent escapes back into characters before the token is hashed. Opening
    // the same link twice gives 400 the second time, because the token is then used.
    const qint64 userId = useMailToken(core, r.query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded),
                                       QStringLiteral("confirm-email"));
    core.db.exec(QStringLiteral("UPDATE users SET email_confirmed = 1 WHERE id = ?"), {userId});
    tx.commit();
    return Reply::ok(msg::kConfirmed);
}

Reply resendVerification(ServerCore &core, Request &r)
{
    const QJsonObject body = r.jsonBody();
    core.challenges.verify(r.clientId, QStringLiteral("resend-verification"),
                           jsonText(body, QStringLiteral("securityCode")), jsonText(body, QStringLiteral("botToken")));
    const QString email = jsonText(body, QStringLiteral("email")).trimmed().toLower();
    if (!validEmail(email))
        throw HttpError{400, msg::kBadEmail};
    // The same answer whether or not the address is known: nobody learns who has an account.
    auto q = core.db.exec(QStringLiteral("SELECT id FROM users WHERE email = ? AND email_confirmed = 0"), {email});
    // An account that is already confirmed finds no row here either, and gets the usual answer
    // without a mail.
    if (q.next())
        sendMailToken(core, q.value(0).toLongLong(), email, QStringLiteral("confirm-email"), kConfirmTtlMs);
    return Reply::ok(msg::kResent);
}

Reply forgotPassword(ServerCore &core, Request &r)
{
    const QJsonObject body = r.jsonBody();
    core.challenges.verify(r.clientId, QStringLiteral("forgot-password"),
                           jsonText(body, QStringLiteral("securityCode")), jsonText(body, QStringLiteral("botToken")));
    const QString email = jsonText(body, QStringLiteral("email")).trimmed().toLower();
    if (!validEmail(email))
        throw HttpError{400, msg::kBadEmail};
    // Unconfirmed accounts are included, unlike in resendVerification: a completed reset also
    // confirms the address. As there, an unknown address gets the same reply as a known one.
    auto q = core.db.exec(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email});
    if (q.next())
        sendMailToken(core, q.value(0).toLongLong(), email, QStringLiteral("reset-password"), kResetTtlMs);
    return Reply::ok(msg::kForgotSent);
}

Reply resetPassword(ServerCore &core, Request &r)
{
    const QJsonObject body = r.jsonBody();
    core.challenges.verify(r.clientId, QStringLiteral("reset-password"), jsonText(body, QStringLiteral("securityCode")),
                           jsonText(body, QStringLiteral("botToken")));
    const QString password = jsonText(body, QStringLiteral("password"));
    // The password is checked and hashed before the token is taken, so a password that is too
    // short or mistyped does not use up the mailed token.
    checkNewPassword(password, jsonText(body, QStringLiteral("confirmPassword")));
    const QString hash = crypto::hashPassword(password);
    if (hash.isEmpty())
        throw DbError("password hashing failed");
    Transaction tx(core.db);
    const qint64 userId = useMailToken(core, jsonText(body, QStringLiteral("token")), QStringLiteral("reset-password"));
    // Whoever knew the old password is signed out everywhere; the mailbox owner proved the account.
    core.db.exec(QStringLiteral("UPDATE users SET password_hash = ?, email_confirmed = 1 WHERE id = ?"),
                 {hash, userId});
    core.db.exec(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {userId});
    tx.commit();
    // Deleting sessions does not by itself close a live hub connection, so it is dropped here,
    // after the commit, when the sessions are already gone. The hub pointer may be null.
    if (core.hub)
        core.hub->disconnectUser(userId);
    return Reply::ok(msg::kPasswordReset);
}

Reply changePassword(ServerCore &core, Request &r)
{
    const QJsonObject body = r.jsonBody();
    const QString current = jsonText(body, QStringLiteral("currentPassword"));
    const QString next = jsonText(body, QStringLiteral("newPassword"));
    const QString stored
        = core.db.scalar(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), {r.me().id}).toString();
    // The current password is asked for even though the caller is signed in, so an open session
    // alone is not enough to change it. The answer is 400, not the 401 used for failed sign-ins
    // and refreshes.
    if (!crypto::verifyPassword(stored, current))
        throw HttpError{400, msg::kCurrentPasswordWrong};
    checkNewPassword(next, jsonText(body, QStringLiteral("confirmPassword")));
    const QString hash = crypto::hashPassword(next);
    if (hash.isEmpty())
        throw DbError("password hashing failed");
    Transaction tx(core.db);
    core.db.exec(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), {hash, r.me().id});
    // Other devices sign in again; this one keeps its session.
    core.db.exec(QStringLiteral("DELETE FROM sessions WHERE user_id = ? AND id <> ?"), {r.me().id, r.me().sessionId});
    tx.commit();
    return Reply::ok(msg::kPasswordChanged);
}

// One path for both profile files: the flag picks the accepted type, the column and the messages.
// As in registration, the file is stored first and removed again if its type does not fit.
Reply uploadProfileFile(ServerCore &core, Request &r, bool photo)
{
    const FormData form = core.readForm(r);
    const FormPart *file = form.file(QStringLiteral("File"));
    if (!file || file->data.isEmpty())
        throw HttpError{400, msg::kFileRequired};
    const StoredUpload stored = core.storeUpload(*file);
    const bool fits = photo ? stored.fileType == QLatin1String("image") : FileStore::isAudioType(stored.contentType);
    if (!fits) {
        core.files.remove(stored.storedName);
        throw HttpError{400, photo ? msg::kNotImage : msg::kNotAudio};
    }
    // A column name cannot be bound as a parameter, so it is put into the SQL text. It must stay
    // one of these two literals and never come from the request.
    const QString column = photo ? QStringLiteral("photo_file") : QStringLiteral("ringtone_file");
    // The old name is read before the update overwrites it, and its file is removed only after the
    // update, so the row does not point at a deleted file in between. On a first upload the name
    // is empty and nothing is removed.
    const QString old
        = core.db.scalar(QStringLiteral("SELECT %1 FROM users WHERE id = ?").arg(column), {r.me().id}).toString();
    core.db.exec(QStringLiteral("UPDATE users SET %1 = ? WHERE id = ?").arg(column), {stored.storedName, r.me().id});
    if (!old.isEmpty())
        core.files.remove(old);
    return Reply::ok(photo ? msg::kPhotoSaved : msg::kRingtoneSaved, userJsonById(core, r.me().id, true));
}

// Finds the file by the user code in the path, not by the caller's id, so any signed-in user can
// fetch another user's photo or ringtone. An unknown code and an unreadable file both give 404,
// with different messages.
Reply serveUserFile(ServerCore &core, Request &r, bool photo)
{
    const QString column = photo ? QStringLiteral("photo_file") : QStringLiteral("ringtone_file");
    auto q = core.db.exec(QStringLiteral("SELECT %1 FROM users WHERE code = ?").arg(column), {r.params.at(0)});
    if (!q.next())
        throw HttpError{404, msg::kUserNotFound};
    bool ok = false;
    const QByteArray bytes = core.files.read(q.value(0).toString(), &ok);
    if (!ok)
        throw HttpError{404, msg::kFileNotFound};
    Reply reply;
    reply.body = bytes;
    // A photo's type is worked out from its bytes, as the row holds only the file name. Ringtones
    // go out as plain binary without detection.
    reply.contentType
        = photo ? QMimeDatabase().mimeTypeForData(bytes).name().toLatin1() : QByteArray("application/octet-stream");
    // Anything detected outside the accepted image types, such as HTML, is sent as plain binary,
    // so that a browser does not render it as a page.
    if (photo && !FileStore::isImageType(QString::fromLatin1(reply.contentType)))
        reply.contentType = "application/octet-stream";
    return reply;
}

} // namespace

// The handlers capture core by reference and are kept in its own router, so core must stay alive
// and in place while requests are served. Routes whose handlers call r.me() are registered as
// Access::Signed; keep that pairing when adding one.
void registerAccountRoutes(ServerCore &core)
{
    auto &rt = core.router;
    rt.add("GET security-code/{purpose}", Access::Public, [&core](Request &r) {
        // The purpose in the path must be the text the later request verifies: login, register,
        // resend-verification, forgot-password or reset-password.
        return Reply::ok(core.challenges.botCheckEnabled() ? msg::kChallengeBot : msg::kChallengeCode,
                         core.challenges.issue(r.clientId, r.params.at(0)));
    });
    rt.add("POST auth/login", Access::Public, [&core](Request &r) { return login(core, r); });
    rt.add("POST auth/refresh", Access::Public, [&core](Request &r) { return refresh(core, r); });
    rt.add("POST auth/logout", Access::Signed, [&core](Request &r) {
        // Ends the calling session only; the user's other devices stay signed in.
        core.db.exec(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {r.me().sessionId});
        return Reply::ok(msg::kLoggedOut);
    });
    rt.add("POST auth/register", Access::Public, [&core](Request &r) { return registerAccount(core, r); });
    rt.add("GET auth/confirm-email", Access::Public, [&core](Request &r) { return confirmEmail(core, r); });
    rt.add("POST auth/resend-verification", Access::Public,
           [&core](Request &r) { return resendVerification(core, r); });
    rt.add("POST auth/forgot-password", Access::Public, [&core](Request &r) { return forgotPassword(core, r); });
    rt.add("POST auth/reset-password", Access::Public, [&core](Request &r) { return resetPassword(core, r); });
    rt.add("POST auth/change-password", Access::Signed, [&core](Request &r) { return changePassword(core, r); });
    rt.add("GET me", Access::Signed,
           [&core](Request &r) { return Reply::ok(msg::kOk, userJsonById(core, r.me().id, true)); });
    rt.add("PATCH me/nickname", Access::Signed, [&core](Request &r) {
        const QString nickname = jsonText(r.jsonBody(), QStringLiteral("nickname")).trimmed();
        if (nickname.size() > 40)
            throw HttpError{400, msg::kNicknameTooLong};
        // An empty or all-space nickname is stored as NULL, which clears it.
        core.db.exec(QStringLiteral("UPDATE users SET nickname = ? WHERE id = ?"),
                     {nickname.isEmpty() ? QVariant() : QVariant(nickname), r.me().id});
        return Reply::ok(msg::kNicknameSaved, userJsonById(core, r.me().id, true));
    });
    rt.add("POST me/photo", Access::Signed, [&core](Request &r) { return uploadProfileFile(core, r, true); });
    rt.add("POST me/ringtone", Access::Signed, [&core](Request &r) { return uploadProfileFile(core, r, false); });
    rt.add("GET users/{code}/photo", Access::Signed, [&core](Request &r) { return serveUserFile(core, r, true); });
    rt.add("GET users/{code}/ringtone", Access::Signed, [&core](Request &r) { return serveUserFile(core, r, false); });
    rt.add("POST notifications/device", Access::Signed, [&core](Request &r) {
        registerDevice(core, r.me().id, r.jsonBody());
        return Reply::ok(msg::kDeviceSaved);
    });
    rt.add("GET realtime/config", Access::Signed, [&core](Request &r) {
        return Reply::ok(msg::kOk, QJsonObject{{QStringLiteral("hubUrl"), core.hubUrlFor(r).toString()}});
    });
}

} // namespace velkari::devserver
