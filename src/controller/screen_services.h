#pragma once
// What the screens use beside the controller's state: the API client, the
// hub connection, the user's preferences and the composers' drafts. All four
// live as long as the controller.
#include <QObject>
#include <QPointer>

#include "api/api_client.h"
#include "controller/composer_drafts.h"
#include "controller/user_preferences.h"
#include "realtime/realtime_service.h"
#include "store/local_store.h"

namespace velkari {

class ScreenServices : public QObject {
    Q_OBJECT
    Q_PROPERTY(velkari::VelkariApi *api READ api CONSTANT)
    Q_PROPERTY(velkari::RealtimeService *realtime READ realtime CONSTANT)
    Q_PROPERTY(velkari::UserPreferences *preferences READ preferences CONSTANT)

public:
    ScreenServices(VelkariApi *api, RealtimeService *realtime, QObject *parent = nullptr);

    VelkariApi *api() const { return m_api; }
    RealtimeService *realtime() const { return m_realtime; }
    // The user's choices on the "Ayarlar" section; in memory until the app gives it a store.
    UserPreferences *preferences() const { return m_preferences; }
    // The composers' unsent text and files per conversation; emptied when the session ends.
    ComposerDrafts *drafts() const { return m_drafts; }
    // What the client last knew, on disk; null when the app keeps none.
    LocalStore *localStore() const { return m_localStore; }
    void setLocalStore(LocalStore *store) { m_localStore = store; }

private:
    VelkariApi *m_api;
    RealtimeService *m_realtime;
    UserPreferences *m_preferences;
    ComposerDrafts *m_drafts;
    QPointer<LocalStore> m_localStore;
};

} // namespace velkari
