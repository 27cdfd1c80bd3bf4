#pragma once
// VelkariController: the one object the app makes and hands to the views.
// It owns the parts that hold the state several screens share, wires them to
// each other, and keeps the face it had before they were split out: every
// property and operation here forwards to the part that holds it. Screens
// reach the parts through `ControllerParts`; new code uses the parts.
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

#include "api/api_client.h"
#include "controller/call_coordinator.h"
#include "controller/composer_drafts.h"
#include "controller/controller_parts.h"
#include "controller/dashboard_store.h"
#include "controller/notification_service.h"
#include "controller/screen_services.h"
#include "controller/session_state.h"
#include "controller/user_preferences.h"
#include "realtime/realtime_service.h"
#include "voice/voice_call_service.h"

namespace velkari {

class ChangeTurn;

class VelkariController : public velkari::ControllerParts {
    Q_OBJECT
    // The parts.
    Q_PROPERTY(velkari::SessionState *session READ session CONSTANT)
    Q_PROPERTY(velkari::DashboardStore *dashboardStore READ dashboardStore CONSTANT)
    Q_PROPERTY(velkari::CallCoordinator *calls READ calls CONSTANT)
    Q_PROPERTY(velkari::ScreenServices *services READ services CONSTANT)
    // The parts' properties, as the views knew them. Each has its own signal,
    // emitted in the coalesced turn only when its value really changed;
    // `changed` still fires once per turn for listeners that want any change.
    Q_PROPERTY(QVariant user READ userValue NOTIFY userChanged) // AppUser or null
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(bool canUseAdmin READ canUseAdmin NOTIFY canUseAdminChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged) // "" when none
    Q_PROPERTY(velkari::ChatDashboard dashboard READ dashboard NOTIFY dashboardChanged)
    Q_PROPERTY(QVariant currentUserId READ currentUserIdValue NOTIFY userChanged) // integer, or null when signed out
    Q_PROPERTY(velkari::VelkariApi *api READ api CONSTANT)
    Q_PROPERTY(velkari::RealtimeService *realtime READ realtime CONSTANT)
    Q_PROPERTY(bool hasActiveCall READ hasActiveCall NOTIFY activeCallChanged)
    Q_PROPERTY(velkari::VoiceCallSession *activeCall READ activeCall NOTIFY activeCallChanged)
    Q_PROPERTY(QVariant activeCallTitle READ activeCallTitleValue NOTIFY activeCallTitleChanged) // text or null
    Q_PROPERTY(QVariant activeCallRoomId READ activeCallRoomIdValue NOTIFY activeCallRoomIdChanged) // integer or null
    Q_PROPERTY(velkari::UserPreferences *preferences READ preferences CONSTANT)

public:
    VelkariController(VelkariApi *api, NotificationService *notifications, RealtimeService *realtime,
                      QObject *parent = nullptr);

    VelkariApi *api() const { return m_services->api(); }
    RealtimeService *realtime() const { return m_services->realtime(); }
    UserPreferences *preferences() const { return m_services->preferences(); }
    ComposerDrafts *drafts() const { return m_services->drafts(); }

    // ---- the session (SessionState) ----
    std::optional<AppUser> user() const { return m_session->user(); }
    bool signedIn() const { return m_session->signedIn(); }
    bool canUseAdmin() const { return m_session->canUseAdmin(); }
    bool loading() const { return m_session->loading(); }
    bool busy() const { return m_session->busy(); }
    std::optional<QString> error() const { return m_session->error(); }
    QCoro::Task<void> bootstrap();
    QCoro::Task<void> login(QString email, QString password, QString securityCode,
                            std::optional<QString> botToken = std::nullopt);
    QCoro::Task<void> logout();
    QCoro::Task<void> refreshMe(); // never throws
    QCoro::Task<void> reconnectRealtimeChannels(); // never throws
    // Keeps what the server gave in `store` and starts a restored session from it.
    void useLocalStore(LocalStore *store);
    template <typename T> QCoro::Task<std::optional<T>> runBusy(std::function<QCoro::Task<T>()> action)
    {
        return m_session->runBusy<T>(std::move(action));
    }
    QCoro::Task<bool> runBusy(std::function<QCoro::Task<void>()> action);

    // Generic text for failures that are not ApiException.
    static QString genericErrorText(); // "Bir sorun oluştu. Lütfen tekrar dene."

    // ---- the dashboard (DashboardStore) ----
    ChatDashboard dashboard() const { return m_dashboardStore->dashboard(); }
    QCoro::Task<void> refreshDashboard(bool silent = false);
    void setActiveDirect(std::optional<QString> code) { m_dashboardStore->setActiveDirect(std::move(code)); }
    void setActiveGroup(std::optional<qint64> groupId) { m_dashboardStore->setActiveGroup(groupId); }
    std::optional<QString> activeDirectCode() const { return m_dashboardStore->activeDirectCode(); }
    std::optional<qint64> activeGroupId() const { return m_dashboardStore->activeGroupId(); }

    // ---- the active call (CallCoordinator) ----
    bool hasActiveCall() const { return m_calls->hasActiveCall(); }
    bool hasLiveVoiceCall() const { return m_calls->hasLiveVoiceCall(); }
    QCoro::Task<bool> startDirectVoiceCall(AppUser user);
    QCoro::Task<bool> answerIncomingVoiceCall(DirectCallSignal signal);
    QCoro::Task<bool> joinVoiceRoom(VoiceRoom room);
    void setVoiceAudio(const webrtc::AudioConfig &audio) { m_calls->setVoiceAudio(audio); }
    webrtc::AudioConfig voiceAudio() const { return m_calls->voiceAudio(); }
    VoiceCallSession *activeCall() const { return m_calls->activeCall(); }
    std::optional<QString> activeCallTitle() const { return m_calls->activeCallTitle(); }
    std::optional<qint64> activeCallRoomId() const { return m_calls->activeCallRoomId(); }
    QHash<qint64, QList<VoiceRoomParticipant>> voiceRoomParticipants() const
    {
        return m_calls->voiceRoomParticipants();
    }
    QList<VoiceRoomParticipant> participantsForVoiceRoom(qint64 roomId) const
    {
        return m_calls->participantsForVoiceRoom(roomId);
    }
    QCoro::Task<void> endActiveVoiceCall(); // never throws

    // QML readers: null where the C++ reader gives none.
    QVariant userValue() const { return m_session->userValue(); }
    QVariant currentUserIdValue() const { return m_session->currentUserIdValue(); }
    QString errorText() const { return m_session->errorText(); }
    QVariant activeCallTitleValue() const { return m_calls->activeCallTitleValue(); }
    QVariant activeCallRoomIdValue() const { return m_calls->activeCallRoomIdValue(); }

signals:
    void changed();
    void userChanged();
    void signedInChanged();
    void canUseAdminChanged();
    void loadingChanged();
    void busyChanged();
    void errorChanged();
    void dashboardChanged();
    void activeCallChanged();
    void activeCallTitleChanged();
    void activeCallRoomIdChanged();
    void voiceRoomParticipantsChanged(qint64 roomId);
    void realtimeChanges(const velkari::RealtimeMessageChange &change);
    void directChatRequested(const QVariant &user);
    void groupChatRequested(const QVariant &group);

private:
    void forwardSignals();
    QCoro::Task<void> closeLostSession(); // never throws
    QCoro::Task<void> restoreStored(); // never throws

    NotificationService *m_notifications;
    ChangeTurn *m_turn;
};

} // namespace velkari
