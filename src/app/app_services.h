#pragma once
// The long-lived objects of one run, built once in a fixed order: the API
// client over the store, the notification sink, the hub connection over the
// API client, and the controller over all three. They live until exit.
#include <QUrl>
#include <memory>

#include "api/api_client.h"
#include "controller/app_controller.h"
#include "controller/notification_service.h"
#include "realtime/realtime_service.h"
#include "store/local_store.h"

class QQmlApplicationEngine;

namespace velkari {

struct AppServices {
    // `keys` defaults to the operating system's keyring. With a `storeFolder`,
    // what the client last knew is kept there for the next start and for reading offline.
    AppServices(std::shared_ptr<KeyValueStore> store, const QUrl &baseUri, std::shared_ptr<SessionKeySource> keys = {},
                const QString &storeFolder = {});
    ~AppServices();

    // Declared in building order; destroyed in reverse.
    std::unique_ptr<VelkariApi> api;
    std::unique_ptr<LocalStore> localStore; // null without a folder
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<RealtimeService> realtime;
    std::unique_ptr<VelkariController> controller;
};

// Pictures are fetched through this client (its token goes to its own server
// only) and forgotten when its session ends.
// Pictures already seen come from `store` when the server cannot be reached.
void shareSessionWithImages(VelkariApi *api, LocalStore *store = nullptr);

// Loads the root view VelkariApp with the controller as its `controller`
// property. Returns the window, or null when the view failed to load.
QObject *mountScreens(QQmlApplicationEngine &engine, VelkariController *controller);

} // namespace velkari
