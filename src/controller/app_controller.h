#pragma once
// VelkariController: the one observable object holding the state several
// screens share (signed-in user, dashboard, busy/error, open conversation,
// active call) and running the session flows.
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "api/api_client.h"
#include "controller/notification_service.h"
#include "realtime/realtime_service.h"

namespace velkari {

class VoiceCallSession; // comes with the voice layer

class VelkariController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once by the application entry")
    // Every property notifies through `changed`, emitted at most once per event-loop turn.
    Q_PROPERTY(QVariant user READ userValue NOTIFY changed)          // AppUser or null
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool canUseAdmin READ canUseAdmin NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)         // "" when none
    Q_PROPERTY(velkari::ChatDashboard dashboard READ dashboard NOTIFY changed)
    Q_PROPERTY(velkari::VelkariApi *api READ api CONSTANT)
    Q_PROPERTY(velkari::RealtimeService *realtime READ realtime CONSTANT)

public:
    VelkariController(VelkariApi *api, NotificationService *notifications, RealtimeService *realtime,
                      QObject *parent = nullptr);

    VelkariApi *api() const;
    RealtimeService *realtime() const;
    std::optional<AppUser> user() const;
    bool signedIn() const;   // user set and api->hasSession()
    bool canUseAdmin() const;
    bool loading() const;
    bool busy() const;
    std::optional<QString> error() const;
    ChatDashboard dashboard() const;

    QCoro::Task<void> bootstrap();
    // Throws the failure (ApiException or other) after putting its text into `error`.
    // Returns at once, doing nothing, when another busy action runs.
    QCoro::Task<void> login(QString email, QString password, QString securityCode,
                            std::optional<QString> botToken);
    QCoro::Task<void> logout();
    QCoro::Task<void> refreshDashboard(bool silent = false); // never throws
    QCoro::Task<void> refreshMe();                           // never throws
    void setActiveDirect(std::optional<QString> code);
    void setActiveGroup(std::optional<qint64> groupId);
    QCoro::Task<void> reconnectRealtimeChannels();           // never throws

    // Generic text for failures that are not ApiException.
    static QString genericErrorText(); // "Bir sorun oluştu. Lütfen tekrar dene."

signals:
    void changed();
    // Re-emits the real-time service's message changes for open chat pages.
    void realtimeChanges(const velkari::RealtimeMessageChange &change);
};

} // namespace velkari
