#pragma once
// A controller wired to an in-process development server (in a temporary
// folder), with an in-memory session store and scripted prompts: what the
// sign-in screen's states run against in tests.
#include "api/api_client.h"
#include "../../controller/counting_proxy.h"
#include "api/http_client_factory.h"
#include "controller/app_controller.h"
#include "dev_server.h"
#include "scripted_prompts.h"
#include "task_runner.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace velkari::test {

struct AuthFixture {
    struct Options {
        // Non-empty: the server asks for that "turnstile" token instead of codes.
        QString botToken;
        // The demo accounts (password demoPassword), their messages and report.
        bool seedDemo = false;
        // The client talks through a counting proxy (`proxy`), so a test sees what it sent.
        bool counted = false;
    };
    static inline const QString demoPassword = QStringLiteral("Demo-sifre-42");

    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<CountingProxy> proxy;
    std::unique_ptr<VelkariApi> api;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<RealtimeService> realtime;
    std::unique_ptr<VelkariController> controller;
    ScriptedPrompts prompts;

    explicit AuthFixture(const QString &botToken = {})
        : AuthFixture(Options{botToken})
    {
    }

    explicit AuthFixture(const Options &setup)
    {
        devserver::DevServer::Options options;
        options.dataDir = dir.path();
        if (!setup.botToken.isEmpty()) {
            options.botCheckSiteKey = QStringLiteral("site-key-1");
            options.botCheckToken = setup.botToken;
        }
        options.seedDemo = setup.seedDemo;
        options.demoPassword = setup.seedDemo ? demoPassword : QString();
        server = std::make_unique<devserver::DevServer>(options);
        QString error;
        if (!server->start(&error))
            qFatal("development server did not start: %s", qPrintable(error));
        if (setup.counted)
            proxy = std::make_unique<CountingProxy>(server->baseUrl());
        api = std::make_unique<VelkariApi>(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                                           std::make_shared<FixedKeySource>(QByteArray(32, 'k')),
                                           proxy ? proxy->baseUrl() : server->baseUrl());
        notifications = std::make_unique<NotificationService>();
        realtime = std::make_unique<RealtimeService>(api.get());
        controller = std::make_unique<VelkariController>(api.get(), notifications.get(), realtime.get());
    }

    ~AuthFixture()
    {
        // The hub connection a sign-in starts goes down before the server does.
        if (realtime)
            runTask(realtime->stop(), std::chrono::seconds(10));
    }

    template <typename T> T run(QCoro::Task<T> task) { return runTask(std::move(task), std::chrono::seconds(30)); }

    // Signs in through the controller with the code the server hands out;
    // false (the controller's error says why) when the server refuses.
    [[nodiscard]] bool signIn(const QString &email, const QString &password)
    {
        const auto challenge = run(api->securityCode(QStringLiteral("login")));
        const QString code = challenge.data ? challenge.data->code().value_or(QString()) : QString();
        try {
            run(controller->login(email, password, code));
        } catch (...) {
            return false;
        }
        return controller->signedIn();
    }
};

// A small real PNG: the server keeps only pictures as profile photos.
inline PickedFile pngFile(const QString &name = QStringLiteral("yuz.png"))
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(255, 106, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return PickedFile{name, bytes};
}

} // namespace velkari::test
