#pragma once
// A controller over real parts: the in-process development server behind a
// counting proxy, a real VelkariApi (in-memory store, fixed key) and a real
// RealtimeService. Other users act through API clients of their own that talk
// to the server directly, so the proxy sees only this client's requests.
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "api/api_client.h"
#include "api/http_client_factory.h"
#include "controller/app_controller.h"
#include "controller/notification_service.h"
#include "counting_proxy.h"
#include "dev_server.h"
#include "realtime/realtime_service.h"
#include "task_runner.h"

namespace velkari::test {

struct Account {
    QString email;
    QString password;
    QString name;
    qint64 id = 0;
    QString code;
};

// Collects the debug-log lines written while it lives.
class LogLines {
public:
    LogLines()
        : m_previous(qInstallMessageHandler(&LogLines::handle))
    {
        current() = &m_lines;
    }
    ~LogLines()
    {
        current() = nullptr;
        qInstallMessageHandler(m_previous);
    }
    QStringList startingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : m_lines)
            if (line.startsWith(prefix))
                out.append(line.mid(prefix.size()));
        return out;
    }
    // The titles of the notifications handed to the sink.
    QStringList notifications() const
    {
        return startingWith(QStringLiteral("Notification skipped on this desktop platform: "));
    }

private:
    static QStringList *&current()
    {
        static QStringList *lines = nullptr;
        return lines;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current())
            current()->append(message);
    }
    QtMessageHandler m_previous;
    QStringList m_lines;
};

template <typename T> T run(QCoro::Task<T> task)
{
    return runTask(std::move(task), std::chrono::seconds(20));
}

inline std::shared_ptr<SessionKeySource> testKeys()
{
    return std::make_shared<FixedKeySource>(QByteArray(32, 'k'));
}

// Signs `api` in, answering the security challenge the server hands out.
inline void signInApi(VelkariApi &api, const Account &account)
{
    const ApiResult<SecurityChallenge> challenge = run(api.securityCode(QStringLiteral("login")));
    run(api.login(account.email, account.password, challenge.data->code().value_or(QString())));
}

class ControllerFixture {
public:
    // With `seedDemo`, the server holds the demo accounts (demoAccount()).
    explicit ControllerFixture(bool seedDemo = false)
    {
        devserver::DevServer::Options options;
        options.dataDir = m_dir.path();
        options.seedDemo = seedDemo;
        options.demoPassword = QStringLiteral("demo-parola-1234");
        server = std::make_unique<devserver::DevServer>(options);
        QString error;
        if (!server->start(&error))
            qFatal("development server did not start: %s", qPrintable(error));
        proxy = std::make_unique<CountingProxy>(server->baseUrl());
    }

    ~ControllerFixture()
    {
        controller.reset();
        realtime.reset();
        notifications.reset();
        api.reset();
    }

    Account createUser(const QString &name)
    {
        Account account;
        account.name = name;
        account.email = name.toLower() + QStringLiteral("@example.test");
        account.password = QStringLiteral("parola-1234");
        const auto created = server->createUser(account.email, account.password, name);
        account.id = created.id;
        account.code = created.velkariCode;
        return account;
    }

    // A demo account by its e-mail's name ("zeynep"); needs a seeded server.
    Account demoAccount(const QString &name) const
    {
        Account account;
        account.name = name;
        account.email = name + QStringLiteral("@velkari.test");
        account.password = server->demoPassword();
        return account;
    }

    // An API client of another user, straight to the server.
    std::unique_ptr<VelkariApi> otherClient(const Account &account)
    {
        auto other = std::make_unique<VelkariApi>(std::make_shared<MemoryKeyValueStore>(), createVelkariHttpClient(),
                                                  testKeys(), server->baseUrl());
        signInApi(*other, account);
        return other;
    }

    // Leaves a session in the store the way an earlier run would have.
    // `revoked`: the server has ended that session meanwhile.
    void storeSessionOf(const Account &account, bool withUser = true, bool revoked = false)
    {
        VelkariApi seed(store, createVelkariHttpClient(), testKeys(), proxy->baseUrl());
        run(seed.loadSession());
        const QString code = run(seed.securityCode(QStringLiteral("login"))).data->code().value_or(QString());
        run(seed.login(account.email, account.password, code));
        const QHash<QString, QString> saved = store->entries();
        if (revoked)
            run(seed.logout());
        for (auto it = saved.begin(); it != saved.end(); ++it)
            store->set(it.key(), it.value());
        if (!withUser)
            store->remove(sessionKeys::user);
        proxySeen = proxy->requests().size();
    }

    // The client as the entry builds it, over the proxy.
    void startClient()
    {
        api = std::make_unique<VelkariApi>(store, createVelkariHttpClient(), testKeys(), proxy->baseUrl());
        notifications = std::make_unique<NotificationService>();
        realtime = std::make_unique<RealtimeService>(api.get());
        controller = std::make_unique<VelkariController>(api.get(), notifications.get(), realtime.get());
    }

    // Started, and signed in through the controller with a connected hub.
    void startSignedIn(const Account &account)
    {
        startClient();
        run(controller->bootstrap());
        const QString code = run(api->securityCode(QStringLiteral("login"))).data->code().value_or(QString());
        run(controller->login(account.email, account.password, code));
        QTRY_VERIFY_WITH_TIMEOUT(realtime->connected(), 10000);
    }

    // Requests this client made since the stored session was seeded.
    QStringList clientRequests() const { return proxy->requests().mid(proxySeen); }

    QTemporaryDir m_dir;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<CountingProxy> proxy;
    std::shared_ptr<MemoryKeyValueStore> store = std::make_shared<MemoryKeyValueStore>();
    qsizetype proxySeen = 0;

    std::unique_ptr<VelkariApi> api;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<RealtimeService> realtime;
    std::unique_ptr<VelkariController> controller;
};

} // namespace velkari::test
