#pragma once
// The group chat page: the conversation of one group and the actions of its
// information sheet (invite, voice rooms, members, leave, delete).
#include "conversation_state.h"

#include "models/threads.h"

namespace velkari {

class GroupChatPageState : public velkari::ConversationState {
    Q_OBJECT
    QML_ELEMENT
    // The group as the opener knew it: a ChatGroup or any object with its fields.
    Q_PROPERTY(QVariant group READ groupValue WRITE setGroup NOTIFY groupChanged)
    // The loaded thread's group once there is one, else `group`.
    Q_PROPERTY(velkari::ChatGroup shownGroup READ shownGroup NOTIFY shownGroupChanged)
    // Bumped whenever the controller's known voice-room participants change.
    Q_PROPERTY(int participantsRevision READ participantsRevision NOTIFY participantsRevisionChanged)
    // The room the active call uses (its own room id, else the controller's), or null.
    Q_PROPERTY(QVariant roomInUse READ roomInUse NOTIFY roomInUseChanged)
    // Rooms are joined through ActiveCallState, which opens the call page.
    Q_PROPERTY(bool hasActiveCall READ hasActiveCall NOTIFY roomInUseChanged)

public:
    explicit GroupChatPageState(QObject *parent = nullptr);
    ~GroupChatPageState() override;

    QVariant groupValue() const { return QVariant::fromValue(m_group); }
    void setGroup(const QVariant &group);
    ChatGroup shownGroup() const { return m_thread ? m_thread->group() : m_group; }
    int participantsRevision() const { return m_participantsRevision; }
    QVariant roomInUse() const;
    bool hasActiveCall() const;
    QString draftKey() const override { return ComposerDrafts::groupKey(m_group.id()); }

    // The sheet's content as the thread is now (the sheet keeps it while open):
    // {name, isOwner, members: [{user, isSelf}], rooms: [{id, name}]}; an empty
    // map before the first page has loaded.
    Q_INVOKABLE QVariantMap sheetSnapshot() const;
    // "Bilinen katılımcı yok", or the known participants' names joined with ", ".
    Q_INVOKABLE QString participantsText(qint64 roomId) const;
    Q_INVOKABLE bool hasKnownParticipants(qint64 roomId) const;

    Q_INVOKABLE velkari::Operation *invite();
    Q_INVOKABLE velkari::Operation *createRoom();
    Q_INVOKABLE velkari::Operation *deleteRoom(qint64 roomId);
    Q_INVOKABLE velkari::Operation *removeMember(qint64 userId);
    Q_INVOKABLE velkari::Operation *leave();
    Q_INVOKABLE velkari::Operation *deleteGroup();
    Q_INVOKABLE velkari::Operation *endCall();

    // The flows behind the operations: each reports its own failure with a snack.
    QCoro::Task<void> inviteFlow();
    QCoro::Task<void> createRoomFlow();
    QCoro::Task<void> deleteRoomFlow(qint64 roomId);
    QCoro::Task<void> removeMemberFlow(qint64 userId);
    QCoro::Task<void> leaveFlow();
    QCoro::Task<void> deleteGroupFlow();

signals:
    void groupChanged();
    void shownGroupChanged();
    void participantsRevisionChanged();
    void roomInUseChanged();
    // The group is gone for this user (left or deleted): the view closes the
    // sheet and this page, and nothing else.
    void closeRequested();

protected:
    QCoro::Task<ConversationPage> fetchPage(std::optional<qint64> beforeId) override;
    QCoro::Task<ChatMessage> postMessage(std::optional<UploadFile> file, QString text,
                                         std::shared_ptr<RequestControl> control) override;
    QCoro::Task<ApiResult<void>> postReadReceipt(qint64 lastMessageId) override;
    QString receiptLabel() const override { return QStringLiteral("Group read receipt skipped"); }
    bool concerns(const RealtimeMessageChange &change) const override;
    void registerOpen() override;
    void unregisterOpen() override;
    void applyThread(const QVariant &thread) override;
    bool hasTarget() const override { return m_group.id() > 0; }
    qint64 unreadNow() const override;

private:
    void watchController();
    QCoro::Task<void> inviteSteps();
    QCoro::Task<void> createRoomSteps();
    QCoro::Task<void> deleteRoomSteps(qint64 roomId);
    QCoro::Task<void> removeMemberSteps(qint64 userId);
    QCoro::Task<void> leaveSteps();
    QCoro::Task<void> deleteGroupSteps();

    ChatGroup m_group;
    std::optional<GroupThread> m_thread;
    int m_participantsRevision = 0;
    QList<QMetaObject::Connection> m_watches;
};

// A ChatGroup from whatever QML hands over: the record itself or an object with its fields.
ChatGroup chatGroupFromVariant(const QVariant &value);

} // namespace velkari
