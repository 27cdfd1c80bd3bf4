#pragma once
// The development server on a thread of its own (or, once seeded, in a
// process of its own), so its SQL work never takes a frame from the window
// being measured, and a second connection to its
// database for seeding in bulk (hashing thousands of passwords through
// createUser would take minutes; the rows copy one hashed password).
#include "dev_server.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace velkari::bench {

class BenchServer {
public:
    BenchServer();
    ~BenchServer();

    QUrl baseUrl() const { return m_baseUrl; }
    QString dataDir() const { return m_dir.path(); }
    // Through the server's own path, on its thread.
    devserver::DevServer::CreatedUser createUser(const QString &email, const QString &password, const QString &name);

    // Sends `perSecond` direct text messages a second for `seconds`, from the
    // senders in turn to `receiver`, stored and announced on the hub by the
    // server's own path, on its thread; returns at once. A late tick catches
    // up, so the rate holds on average.
    void startMessageStream(QList<qint64> senders, qint64 receiver, int perSecond, int seconds);
    bool streamRunning() const { return m_streamRunning.load(); }
    int streamSent() const { return m_streamSent.load(); }

    // Stops the server on the thread and serves the same data from a
    // velkari-devserver process of its own from here on, so the figures of
    // this process are the client's alone (the server's SQL caches and
    // buffers no longer count in its memory). createUser and the message
    // stream need the server on the thread: call this after seeding.
    void serveFromOwnProcess();

    // The seeding connection (on the calling thread). Runs `statement` once per
    // row of `rows` inside one transaction.
    QSqlDatabase &db() { return m_db; }
    void exec(const QString &statement, const QVariantList &values = {});
    void execRows(const QString &statement, const QList<QVariantList> &rows);
    QVariant scalar(const QString &statement, const QVariantList &values = {});

private:
    void onServer(const std::function<void()> &work);

    QTemporaryDir m_dir;
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread
    std::unique_ptr<devserver::DevServer> m_server; // made, used and destroyed on m_thread
    QUrl m_baseUrl;
    QProcess m_process;
    QSqlDatabase m_db;
    std::atomic<bool> m_streamRunning{false};
    std::atomic<int> m_streamSent{0};
};

} // namespace velkari::bench
