// Conversations, messages, users, friends, blocks, reports, groups and voice rooms.
#include "answer_tree.h"
#include "api_client.h"

namespace velkari {

using namespace Qt::StringLiterals;

namespace {
// Goes out as "take" with each thread request, so it caps a page only as far as the server honours
// it.
constexpr int pageSize = 50;

// Builds the query shared by both thread reads. Without beforeId it holds just take = 50; with
// beforeId = 1200 it holds beforeId = 1200, then take = 50. Presence is tested, not the value, so
// an id of 0 is sent too.
Query pageQuery(std::optional<qint64> beforeId)
{
    Query query;
    if (beforeId)
        query.append({u"beforeId"_s, QVariant::fromValue(*beforeId)});
    query.append({u"take"_s, pageSize});
    return query;
}

// Ids in paths and form fields go through here: QString::number ignores the locale, so 1234567
// never gains group separators.
QString n(qint64 value)
{
    return QString::number(value);
}
} // namespace

// Uses sendRaw because the decoder needs the undecoded body, content type and status. An error
// answer with a body reaches the decoder too, since throwOnError stays false; one with an empty
// body has already thrown ApiException.
QCoro::Task<DirectThread> VelkariApi::directThread(QString code, std::optional<qint64> beforeId)
{
    const Query query = pageQuery(beforeId);
    // Captures copies because the pipeline calls the builder again for the retry after a 401; it
    // must yield the same request both times.
    const RequestBuilder request = [this, code, query] {
        return makeRequest("GET", u"chats/direct/"_s + userCodeSegment(code), false, std::nullopt, query);
    };
    const RawResponse response = co_await sendRaw(request, SendOptions{});
    co_return decodeRecordAnswer<DirectThread>(response.body, response.header("content-type"), response.status);
}

QCoro::Task<GroupThread> VelkariApi::groupThread(qint64 groupId, std::optional<qint64> beforeId)
{
    const Query query = pageQuery(beforeId);
    const RequestBuilder request = [this, groupId, query] {
        return makeRequest("GET", u"chats/groups/"_s + n(groupId), false, std::nullopt, query);
    };
    const RawResponse response = co_await sendRaw(request, SendOptions{});
    co_return decodeRecordAnswer<GroupThread>(response.body, response.header("content-type"), response.status);
}

QCoro::Task<ApiResult<void>> VelkariApi::markDirectRead(QString code, qint64 lastMessageId)
{
    // This function is no coroutine: it returns while the request may still be running, so the
    // lambda has to own its values. A reference to a parameter would dangle by the time of a
    // retry.
    return sendEmpty([this, code, lastMessageId] {
        return makeRequest("POST", u"chats/direct/"_s + userCodeSegment(code) + u"/read"_s, false,
                           JsonMembers{{u"lastMessageId"_s, lastMessageId}});
    });
}

QCoro::Task<ApiResult<void>> VelkariApi::markGroupRead(qint64 groupId, qint64 lastMessageId)
{
    return sendEmpty([this, groupId, lastMessageId] {
        return makeRequest("POST", u"chats/groups/"_s + n(groupId) + u"/read"_s, false,
                           JsonMembers{{u"lastMessageId"_s, lastMessageId}});
    });
}

// Sends a multipart form even when there is no file. The caller chooses the target: each one given
// becomes a field, and giving both or neither is not rejected here.
QCoro::Task<ChatMessage> VelkariApi::sendMessage(std::optional<UploadFile> file, QString content,
                                                 std::optional<qint64> groupId, std::optional<QString> receiverCode,
                                                 std::shared_ptr<RequestControl> control)
{
    QList<QPair<QString, QString>> fields;
    // An empty code counts as no receiver, so the field is left out.
    if (receiverCode && !receiverCode->isEmpty())
        fields.append({u"ReceiverCode"_s, *receiverCode});
    if (groupId)
        fields.append({u"GroupId"_s, n(*groupId)});
    // " hi " is sent as "hi"; text of spaces alone adds no Content field, which leaves an
    // attachment without a caption.
    const QString trimmed = content.trimmed();
    if (!trimmed.isEmpty())
        fields.append({u"Content"_s, trimmed});
    QList<UploadFile> files;
    if (file)
        files.append(file->withFieldName(u"Attachment"_s));
    const RequestBuilder request = [this, fields, files, control] {
        ApiRequest built = makeMultipart(u"messages"_s, files, fields);
        // Set inside the builder so that the retry carries the same control: transmit checks it
        // before sending, and an abort during a token refresh stops the second upload.
        built.control = control;
        return built;
    };
    const ApiResult<QJsonValue> result = co_await sendJson(request);
    co_return ChatMessage::fromJson(result.data.value_or(QJsonValue()));
}

QCoro::Task<ApiResult<void>> VelkariApi::deleteMessage(qint64 messageId)
{
    return sendEmpty([this, messageId] { return makeRequest("DELETE", u"messages/"_s + n(messageId)); });
}

QCoro::Task<QList<AppUser>> VelkariApi::searchUsers(QString q)
{
    const RequestBuilder request = [this, q] {
        // The text is sent as typed, neither trimmed nor checked for being empty.
        return makeRequest("GET", u"users/search"_s, false, std::nullopt, Query{{u"q"_s, q}});
    };
    const ApiResult<QJsonValue> result = co_await sendJson(request);
    co_return asList(result.data.value_or(QJsonValue()), AppUser::fromJson);
}

QCoro::Task<AppUser> VelkariApi::addFriend(QString code)
{
    // Codes placed in a path pass through userCodeSegment; those in JSON bodies and form fields go
    // as given.
    const RequestBuilder request = [this, code] { return makeRequest("POST", u"friends/"_s + userCodeSegment(code)); };
    const ApiResult<QJsonValue> result = co_await sendJson(request);
    co_return AppUser::fromJson(result.data.value_or(QJsonValue()));
}

QCoro::Task<ApiResult<void>> VelkariApi::removeFriend(QString code)
{
    // Same path as addFriend; the method alone tells removal from adding.
    return sendEmpty([this, code] { return makeRequest("DELETE", u"friends/"_s + userCodeSegment(code)); });
}

QCoro::Task<ApiResult<void>> VelkariApi::block(QString code)
{
    return sendEmpty([this, code] { return makeRequest("POST", u"blocks/"_s + userCodeSegment(code)); });
}

QCoro::Task<ApiResult<void>> VelkariApi::unblock(QString code)
{
    return sendEmpty([this, code] { return makeRequest("DELETE", u"blocks/"_s + userCodeSegment(code)); });
}

QCoro::Task<ApiResult<void>> VelkariApi::reportUser(QString code, UploadFile evidence, QString reason)
{
    // The server finds the image by this part name, so whatever field name the caller set is
    // replaced.
    const UploadFile part = evidence.withFieldName(u"EvidenceImage"_s);
    const QList<QPair<QString, QString>> fields{{u"UserCode"_s, code}, {u"Reason"_s, reason}};
    return sendEmpty([this, part, fields] { return makeMultipart(u"reports"_s, {part}, fields); });
}

QCoro::Task<ChatGroup> VelkariApi::createGroup(QString name, std::optional<UploadFile> photo)
{
    // With no photo the list stays empty and the form carries just Name.
    QList<UploadFile> files;
    if (photo)
        files.append(photo->withFieldName(u"GroupPhoto"_s));
    const QList<QPair<QString, QString>> fields{{u"Name"_s, name}};
    const RequestBuilder request = [this, files, fields] { return makeMultipart(u"groups"_s, files, fields); };
    const ApiResult<QJsonValue> result = co_await sendJson(request);
    co_return ChatGroup::fromJson(result.data.value_or(QJsonValue()));
}

QCoro::Task<ApiResult<void>> VelkariApi::acceptInvite(qint64 invitationId)
{
    return sendEmpty(
        [this, invitationId] { return makeRequest("POST", u"invitations/"_s + n(invitationId) + u"/accept"_s); });
}

QCoro::Task<ApiResult<void>> VelkariApi::declineInvite(qint64 invitationId)
{
    // Declining deletes the invitation itself, whereas accepting posts to a path below it.
    return sendEmpty([this, invitationId] { return makeRequest("DELETE", u"invitations/"_s + n(invitationId)); });
}

QCoro::Task<ApiResult<void>> VelkariApi::inviteToGroup(qint64 groupId, QString code)
{
    return sendEmpty([this, groupId, code] {
        return makeRequest("POST", u"groups/"_s + n(groupId) + u"/invitations"_s, false,
                           JsonMembers{{u"velkariCode"_s, code}});
    });
}

QCoro::Task<ApiResult<void>> VelkariApi::removeMember(qint64 groupId, qint64 userId)
{
    return sendEmpty([this, groupId, userId] {
        // Group 7 and user 42 give groups/7/members/42. Both ids are qint64, so swapped arguments
        // would compile and address another member.
        return makeRequest("DELETE", u"groups/"_s + n(groupId) + u"/members/"_s + n(userId));
    });
}

QCoro::Task<ApiResult<void>> VelkariApi::leaveGroup(qint64 groupId)
{
    // No user id is sent: the member who leaves is known only from the request's credentials.
    return sendEmpty([this, groupId] { return makeRequest("POST", u"groups/"_s + n(groupId) + u"/leave"_s); });
}

QCoro::Task<ApiResult<void>> VelkariApi::deleteGroup(qint64 groupId)
{
    return sendEmpty([this, groupId] { return makeRequest("DELETE", u"groups/"_s + n(groupId)); });
}

QCoro::Task<ApiResult<void>> VelkariApi::createVoiceRoom(qint64 groupId, QString name)
{
    return sendEmpty([this, groupId, name] {
        return makeRequest("POST", u"groups/"_s + n(groupId) + u"/voice-rooms"_s, false,
                           JsonMembers{{u"name"_s, name}});
    });
}

QCoro::Task<ApiResult<void>> VelkariApi::deleteVoiceRoom(qint64 groupId, qint64 roomId)
{
    return sendEmpty([this, groupId, roomId] {
        // The room is addressed below its group, so both ids are needed: group 7 and room 3 give
        // groups/7/voice-rooms/3.
        return makeRequest("DELETE", u"groups/"_s + n(groupId) + u"/voice-rooms/"_s + n(roomId));
    });
}

} // namespace velkari
