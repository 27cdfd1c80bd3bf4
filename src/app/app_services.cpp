/*
 * Builds the client's long-lived objects, connects them and loads the root view. The later
 * services get plain pointers to the earlier ones, so they are built from the API client upwards
 * and torn down from the controller back.
 */
#include "app_services.h"

#include "api/http_client_factory.h"
#include "picture_loader.h"
#include "qml_setup.h"

#include <QQmlApplicationEngine>

namespace velkari {

AppServices::AppServices(std::shared_ptr<KeyValueStore> store, const QUrl &baseUri,
                         std::shared_ptr<SessionKeySource> keys, const QString &storeFolder)
{
    // Copied before the move below empties `store`: the preferences and the API client share one
    // store.
    std::shared_ptr<KeyValueStore> preferenceStore = store;
    api = std::make_unique<VelkariApi>(std::move(store), createVelkariHttpClient(), std::move(keys), baseUri);
    if (!storeFolder.isEmpty())
        localStore = std::make_unique<LocalStore>(api.get(), storeFolder);
    shareSessionWithImages(api.get(), localStore.get());
    notifications = std::make_unique<NotificationService>();
    realtime = std::make_unique<RealtimeService>(api.get());
    controller = std::make_unique<VelkariController>(api.get(), notifications.get(), realtime.get());
    controller->preferences()->useStore(std::move(preferenceStore));
    controller->useLocalStore(localStore.get());
}

AppServices::~AppServices()
{
    controller.reset();
    realtime.reset();
    notifications.reset();
    // The loader is not owned here, so it must let go of both pointers before the objects behind
    // them are deleted.
    PictureLoader::shared().setApi(nullptr);
    PictureLoader::shared().setLocalStore(nullptr);
    localStore.reset();
    api.reset();
}

void shareSessionWithImages(VelkariApi *api, LocalStore *store)
{
    PictureLoader::shared().setApi(api);
    PictureLoader::shared().setLocalStore(store);
}

QObject *mountScreens(QQmlApplicationEngine &engine, VelkariController *controller)
{
    setUpQmlEngine(engine);
    // Has to come before load(), which creates the root object with these properties.
    engine.setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velkari/VelkariApp.qml")));
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : roots.first();
}

} // namespace velkari
