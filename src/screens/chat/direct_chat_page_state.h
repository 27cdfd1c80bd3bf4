#pragma once
// The direct chat page: the conversation with one partner, the social menu
// (friend, block, report) and the call button.
#include "conversation_state.h"

#include "models/threads.h"

namespace velkari {

class DirectChatPageState : public velkari::ConversationState {
    Q_OBJECT
    QML_ELEMENT
    // The partner as the opener knew it: an AppUser or any object with its fields.
    Q_PROPERTY(QVariant partner READ partnerValue WRITE setPartner NOTIFY partnerChanged)
    // The loaded thread's user once there is one, else `partner`.
    Q_PROPERTY(velkari::AppUser shownPartner READ shownPartner NOTIFY shownPartnerChanged)
    Q_PROPERTY(bool blocked READ blocked NOTIFY shownPartnerChanged)
    Q_PROPERTY(bool isFriend READ isFriend NOTIFY friendChanged)
    Q_PROPERTY(bool menuBusy READ menuBusy NOTIFY menuBusyChanged)
    // The menu entries in order: [{label, value}].
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY menuEntriesChanged)
    // The call button's mode; the view starts a call through ActiveCallState,
    // which opens the call page once the call is up.
    Q_PROPERTY(CallMode callMode READ callMode NOTIFY callModeChanged)

public:
    enum class CallMode {
        EndCall, // in a call with the partner: "Aramayı kapat"
        OtherCall, // another call is active: "Aktif arama var", disabled
        Blocked, // "Sesli ara", disabled
        Available, // "Sesli ara"
    };
    Q_ENUM(CallMode)

    explicit DirectChatPageState(QObject *parent = nullptr);
    ~DirectChatPageState() override;

    QVariant partnerValue() const { return QVariant::fromValue(m_partner); }
    void setPartner(const QVariant &partner);
    AppUser partner() const { return m_partner; }
    AppUser shownPartner() const { return m_thread ? m_thread->user() : m_partner; }
    bool blocked() const { return m_thread && m_thread->isBlocked(); }
    bool isFriend() const;
    bool menuBusy() const { return m_menuBusy; }
    QVariantList menuEntries() const;
    CallMode callMode() const;
    QString draftKey() const override { return ComposerDrafts::directKey(m_partner.velkariCode()); }

    // "friend", "removeFriend", "block", "unblock" or "report".
    Q_INVOKABLE velkari::Operation *menu(const QString &value);
    Q_INVOKABLE velkari::Operation *endCall();

    // The flow behind menu(); reports its own failure and never throws.
    QCoro::Task<void> runMenu(QString value);

signals:
    void partnerChanged();
    void shownPartnerChanged();
    void friendChanged();
    void menuBusyChanged();
    void menuEntriesChanged();
    void callModeChanged();

protected:
    QCoro::Task<ConversationPage> fetchPage(std::optional<qint64> beforeId) override;
    QCoro::Task<ChatMessage> postMessage(std::optional<UploadFile> file, QString text,
                                         std::shared_ptr<RequestControl> control) override;
    QCoro::Task<ApiResult<void>> postReadReceipt(qint64 lastMessageId) override;
    QString receiptLabel() const override { return QStringLiteral("Direct read receipt skipped"); }
    bool concerns(const RealtimeMessageChange &change) const override;
    void registerOpen() override;
    void unregisterOpen() override;
    void applyThread(const QVariant &thread) override;
    bool hasTarget() const override { return !m_partner.velkariCode().isEmpty(); }
    qint64 unreadNow() const override;

private:
    void setMenuBusy(bool busy);
    void watchController();
    // False when the user stopped it (a report cancelled at the dialog or the picker).
    QCoro::Task<bool> menuAction(QString value, QString code);

    AppUser m_partner;
    std::optional<DirectThread> m_thread;
    bool m_menuBusy = false;
    QMetaObject::Connection m_dashboardWatch;
    QMetaObject::Connection m_callWatch;
};

// An AppUser from whatever QML hands over: the record itself or an object with its fields.
AppUser appUserFromVariant(const QVariant &value);

} // namespace velkari
