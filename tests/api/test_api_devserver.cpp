// Token refreshes against the development server, whose access tokens here
// live 5 seconds (inside the 45-second margin, so every request refreshes
// first). With --strict-refresh the reuse of a rotated refresh token ends the
// session: one client's merged refreshes keep it, two clients refreshing the
// same token at once (what unmerged refreshes do) lose it.
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "api/api_client.h"
#include "api/http_client_factory.h"
#include "dev_server.h"
#include "task_runner.h"

using namespace velkari;
using namespace velkari::test;
using namespace Qt::StringLiterals;
using velkari::devserver::DevServer;

namespace {
const QString password = u"Gizli-parola-42"_s;

std::unique_ptr<VelkariApi> client(const std::shared_ptr<MemoryKeyValueStore> &store, const QUrl &base)
{
    return std::make_unique<VelkariApi>(store, createVelkariHttpClient(),
                                        std::make_shared<FixedKeySource>(QByteArray(32, 'k')), base);
}

// Runs every task, started together; gives how many failed with a 401.
template <typename T> int refusedOf(std::vector<QCoro::Task<T>> &tasks)
{
    int refused = 0;
    for (auto &task : tasks) {
        try {
            runTask(std::move(task), std::chrono::seconds(20));
        } catch (const ApiException &e) {
            refused += e.statusCode() == 401 ? 1 : 0;
        }
    }
    return refused;
}
} // namespace

class ApiDevserverTest : public QObject {
    Q_OBJECT
private slots:
    void refreshesAgainstRotation_data()
    {
        QTest::addColumn<bool>("strict");
        QTest::addColumn<int>("clients");
        QTest::addColumn<bool>("kept");
        QTest::newRow("strict, one client: refreshes merged") << true << 1 << true;
        QTest::newRow("strict, two clients on one token") << true << 2 << false;
        QTest::newRow("lenient, two clients on one token") << false << 2 << true;
    }
    void refreshesAgainstRotation()
    {
        QFETCH(bool, strict);
        QFETCH(int, clients);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        DevServer::Options options;
        options.dataDir = dir.path();
        options.accessTtlSeconds = 5;
        options.strictRefresh = strict;
        DevServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY(server.createUser(u"ada@velkari.test"_s, password, u"Ada"_s).id > 0);

        const auto store = std::make_shared<MemoryKeyValueStore>();
        std::vector<std::unique_ptr<VelkariApi>> apis;
        apis.push_back(client(store, server.baseUrl()));
        const ApiResult<SecurityChallenge> challenge = runTask(apis[0]->securityCode(u"login"_s));
        QVERIFY(challenge.data && challenge.data->code());
        runTask(apis[0]->login(u"ada@velkari.test"_s, password, *challenge.data->code()));
        // A second client resumes the same stored session, as a second run would.
        for (int i = 1; i < clients; ++i) {
            apis.push_back(client(store, server.baseUrl()));
            runTask(apis.back()->loadSession());
        }

        std::vector<QCoro::Task<AppUser>> users;
        std::vector<QCoro::Task<ChatDashboard>> dashboards;
        for (int round = 0; round < 2; ++round) {
            for (const auto &api : apis) {
                users.push_back(api->me());
                dashboards.push_back(api->chats());
            }
        }
        const int refused = refusedOf(users) + refusedOf(dashboards);
        QCOMPARE(refused == 0, kept);
        // A client whose requests all ended before the other one reused the
        // rotated token learns of the ended session with its next request.
        std::vector<QCoro::Task<AppUser>> after;
        for (const auto &api : apis)
            after.push_back(api->me());
        QCOMPARE(refusedOf(after) == 0, kept);
        for (const auto &api : apis)
            QCOMPARE(api->hasSession(), kept);
        if (kept)
            QCOMPARE(runTask(apis[0]->me()).name(), u"Ada"_s);
    }

    // A client without the server's cookie (a first start, after a sign-out)
    // that asks for two security codes at once (the sign-in panel's, and the
    // registration tab opened meanwhile): both are issued to the one client
    // the server knows it as, so the sign-in with the first code goes through.
    // Sent without the cookie side by side, they were issued to two, and the
    // sign-in carried the other one's cookie: "Güvenlik kodu hatalı".
    void codesAskedTogetherWithoutACookie_data()
    {
        QTest::addColumn<bool>("signedOutFirst");
        QTest::newRow("first start") << false;
        QTest::newRow("after a sign-out") << true;
    }
    void codesAskedTogetherWithoutACookie()
    {
        QFETCH(bool, signedOutFirst);
        QTemporaryDir dir;
        DevServer::Options options;
        options.dataDir = dir.path();
        DevServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY(server.createUser(u"ada@velkari.test"_s, password, u"Ada"_s).id > 0);
        const auto api = client(std::make_shared<MemoryKeyValueStore>(), server.baseUrl());
        runTask(api->loadSession());
        if (signedOutFirst) {
            const ApiResult<SecurityChallenge> first = runTask(api->securityCode(u"login"_s));
            runTask(api->login(u"ada@velkari.test"_s, password, first.data->code().value_or(QString())));
            runTask(api->logout());
            QVERIFY(!api->hasSession());
        }
        QCoro::Task<ApiResult<SecurityChallenge>> login = api->securityCode(u"login"_s);
        QCoro::Task<ApiResult<SecurityChallenge>> registration = api->securityCode(u"register"_s);
        const ApiResult<SecurityChallenge> code = runTask(std::move(login));
        QVERIFY(runTask(std::move(registration)).data->code());
        runTask(api->login(u"ada@velkari.test"_s, password, code.data->code().value_or(QString())));
        QVERIFY(api->hasSession());
    }
};

QTEST_GUILESS_MAIN(ApiDevserverTest)
#include "test_api_devserver.moc"
