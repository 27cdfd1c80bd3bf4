// Account operations: registration, confirmation, passwords, profile.
#include "api_client.h"

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
// Leaves the key out when the token is missing or empty, so the server sees no botToken at all
// rather than an empty one.
void addBotToken(JsonMembers &body, const std::optional<QString> &botToken)
{
    if (botToken && !botToken->isEmpty())
        body.append({u"botToken"_s, *botToken});
}
} // namespace

QCoro::Task<ApiResult<SecurityChallenge>> VelkariApi::securityCode(QString purpose)
{
    const RequestBuilder request = [this, purpose] { return makeRequest("GET", u"security-code/"_s + purpose); };
    const ApiResult<QJsonValue> result = co_await sendJson(request, /*auth*/ false);
    co_return ApiResult<SecurityChallenge>{result.message,
                                           SecurityChallenge::fromJson(result.data.value_or(QJsonValue()))};
}

QCoro::Task<ApiResult<QString>> VelkariApi::registerAccount(QString name, std::optional<QString> nickname, QString age,
                                                            QString gender, QString email, QString password,
                                                            QString confirmPassword, QString securityCode,
                                                            std::optional<QString> botToken, UploadFile photo)
{
    // The form names are capitalised, unlike the JSON keys of the other calls. Nickname,
    // SecurityCode and BotToken are added only when they have text; the other fields go out even
    // when empty.
    QList<QPair<QString, QString>> fields{{u"Name"_s, name}};
    if (nickname && !nickname->isEmpty())
        fields.append({u"Nickname"_s, *nickname});
    fields.append({u"Age"_s, age});
    fields.append({u"Gender"_s, gender});
    fields.append({u"Email"_s, email});
    fields.append({u"Password"_s, password});
    fields.append({u"ConfirmPassword"_s, confirmPassword});
    if (!securityCode.isEmpty())
        fields.append({u"SecurityCode"_s, securityCode});
    if (botToken && !botToken->isEmpty())
        fields.append({u"BotToken"_s, *botToken});
    // The part is sent as ProfilePhoto, whatever field name the caller's file had.
    const UploadFile file = photo.withFieldName(u"ProfilePhoto"_s);
    const RequestBuilder request = [this, fields, file] { return makeMultipart(u"auth/register"_s, {file}, fields); };
    const ApiResult<QJsonValue> result = co_await sendJson(request, /*auth*/ false);
    // Of the answer's data only velkariCode is passed on, next to the server's message.
    co_return ApiResult<QString>{result.message,
                                 stringOf(pick(asMap(result.data.value_or(QJsonValue())), "velkariCode"_L1))};
}

QCoro::Task<ApiResult<void>> VelkariApi::confirmEmail(QString token)
{
    // This is no coroutine of its own: the parameters are gone once it has returned the task, so
    // the lambda must hold a copy of the token. The same goes for the other methods here that
    // return sendEmpty directly.
    return sendEmpty(
        [this, token] {
            return makeRequest("GET", u"auth/confirm-email"_s, false, std::nullopt, Query{{u"token"_s, token}});
        },
        /*auth*/ false);
}

QCoro::Task<ApiResult<void>> VelkariApi::resendVerification(QString email, QString securityCode,
                                                            std::optional<QString> botToken)
{
    // The security code is sent even when empty, unlike in registerAccount, which leaves it out.
    JsonMembers body{{u"email"_s, email}, {u"securityCode"_s, securityCode}};
    addBotToken(body, botToken);
    return sendEmpty([this, body] { return makeRequest("POST", u"auth/resend-verification"_s, false, body); }, false);
}

QCoro::Task<ApiResult<void>> VelkariApi::forgotPassword(QString email, QString securityCode,
                                                        std::optional<QString> botToken)
{
    JsonMembers body{{u"email"_s, email}, {u"securityCode"_s, securityCode}};
    addBotToken(body, botToken);
    return sendEmpty([this, body] { return makeRequest("POST", u"auth/forgot-password"_s, false, body); }, false);
}

QCoro::Task<ApiResult<void>> VelkariApi::resetPassword(QString token, QString password, QString confirmPassword,
                                                       QString securityCode, std::optional<QString> botToken)
{
    // The token alone says whose password changes; neither the email nor the old password is sent.
    JsonMembers body{{u"token"_s, token},
                     {u"password"_s, password},
                     {u"confirmPassword"_s, confirmPassword},
                     {u"securityCode"_s, securityCode}};
    addBotToken(body, botToken);
    return sendEmpty([this, body] { return makeRequest("POST", u"auth/reset-password"_s, false, body); }, false);
}

QCoro::Task<ApiResult<void>> VelkariApi::changePassword(QString currentPassword, QString newPassword,
                                                        QString confirmPassword)
{
    JsonMembers body{{u"currentPassword"_s, currentPassword},
                     {u"newPassword"_s, newPassword},
                     {u"confirmPassword"_s, confirmPassword}};
    // Leaves auth at sendEmpty's default, where the password calls above pass false.
    return sendEmpty([this, body] { return makeRequest("POST", u"auth/change-password"_s, false, body); });
}

QCoro::Task<AppUser> VelkariApi::updateNickname(QString nickname)
{
    // Notices when the client is deleted during the await. After that no member may be touched, so
    // the check must stay ahead of storeCurrentUser.
    QPointer<VelkariApi> self(this);
    const RequestBuilder request = [this, nickname] {
        return makeRequest("PATCH", u"me/nickname"_s, false, JsonMembers{{u"nickname"_s, nickname}});
    };
    const ApiResult<QJsonValue> result = co_await sendJson(request);
    if (!self)
        throw TransportException(u"API client was destroyed while a request was running"_s,
                                 QNetworkReply::OperationCanceledError);
    // Kept in a local so that the caller gets the record from this answer, even if a listener to
    // the sessionChanged signal sent by storeCurrentUser changes the stored user.
    const AppUser user = AppUser::fromJson(result.data.value_or(QJsonValue()));
    storeCurrentUser(user);
    co_return user;
}

QCoro::Task<ApiResult<void>> VelkariApi::updateProfilePhoto(UploadFile file)
{
    // Sent under the part name File. The stored user is not touched here; me() fetches and stores
    // a new record.
    const UploadFile part = file.withFieldName(u"File"_s);
    return sendEmpty([this, part] { return makeMultipart(u"me/photo"_s, {part}); });
}

QCoro::Task<ApiResult<void>> VelkariApi::updateRingtone(UploadFile file)
{
    // Same part name as the photo: only the path tells the two uploads apart.
    const UploadFile part = file.withFieldName(u"File"_s);
    return sendEmpty([this, part] { return makeMultipart(u"me/ringtone"_s, {part}); });
}

} // namespace velkari
