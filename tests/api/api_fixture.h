/*
 * Builds an API object against a local scripted server, so a test can set the script, run a task
 * and look at the recorded requests. The store is shared between the fixture and the API, which
 * lets a test plant session values before they are loaded. A helper builds the token answer such a
 * script can return.
 */
#pragma once
// A VelkariApi wired to a scripted server, an in-memory store and a fixed key.
#include <QDateTime>
#include <memory>

#include "api/api_client.h"
#include "api/http_client_factory.h"
#include "scripted_server.h"
#include "task_runner.h"

namespace velkari::test {

struct ApiFixture {
    // Declared before api: the server's port is needed to build the API, and members are destroyed
    // in reverse order, so the API goes first.
    ScriptedServer server;
    std::shared_ptr<MemoryKeyValueStore> store = std::make_shared<MemoryKeyValueStore>();
    std::unique_ptr<VelkariApi> api;

    explicit ApiFixture(std::optional<QUrl> base = std::nullopt)
    {
        api = std::make_unique<VelkariApi>(store, createVelkariHttpClient(),
                                           std::make_shared<FixedKeySource>(QByteArray(32, 'k')),
                                           base.value_or(server.base()));
    }

    // A stored session as an earlier run left it (plain values are accepted).
    void restoreSession(const QString &access = QStringLiteral("old-access"),
                        const QString &refresh = QStringLiteral("old-refresh"),
                        std::optional<QDateTime> accessExpiry = std::nullopt,
                        std::optional<QDateTime> refreshExpiry = std::nullopt)
    {
        // The values go into the store before loadSession runs. An expiry that is not given writes
        // nothing, so its key stays as it was.
        store->set(sessionKeys::access, access);
        store->set(sessionKeys::refresh, refresh);
        if (accessExpiry)
            store->set(sessionKeys::accessExpire, isoUtc(*accessExpiry));
        if (refreshExpiry)
            store->set(sessionKeys::refreshExpire, isoUtc(*refreshExpiry));
        runTask(api->loadSession());
    }

    template <typename T> T run(QCoro::Task<T> task) { return runTask(std::move(task), std::chrono::seconds(20)); }
};

inline QByteArray tokensJson(const QString &access, const std::optional<QString> &refresh = std::nullopt)
{
    // The access token expires an hour from now. Tokens are inserted as they are, so they must not
    // need JSON escaping.
    QByteArray out = R"({"success":true,"data":{"accessToken":")" + access.toUtf8() + R"(","accessTokenExpiresAtUtc":")"
        + isoUtc(QDateTime::currentDateTime().addSecs(3600)).toUtf8() + '"';
    // Without a refresh token the field is left out altogether, not sent as null or empty.
    if (refresh)
        out += R"(,"refreshToken":")" + refresh->toUtf8() + '"';
    return out + "}}";
}

} // namespace velkari::test
