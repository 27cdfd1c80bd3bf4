/*
 * Keeps a development server on its own thread and a second SQLite connection to the same database
 * file on the calling thread. Work on the server object goes through onServer, which blocks until
 * that thread has done it; the message stream instead posts a timer there and reports progress
 * through two atomics. exec, execRows and scalar use only the seeding connection.
 * serveFromOwnProcess swaps the threaded server for a child process over the same directory, after
 * which createUser and startMessageStream end the program.
 */
#include "bench_server.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QTimer>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#endif

namespace velkari::bench {

BenchServer::BenchServer()
{
    m_thread.start();
    // Created without a parent, since an object with one cannot be moved to another thread.
    // Functors invoked on it then run in the event loop of m_thread.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // The call blocks, so the server has started and m_baseUrl is set before the seeding
    // connection opens the database.
    onServer([this] {
        devserver::DevServer::Options options;
        options.dataDir = m_dir.path();
        m_server = std::make_unique<devserver::DevServer>(options);
        QString error;
        if (!m_server->start(&error))
            qFatal("server: %s", qPrintable(error));
        m_baseUrl = m_server->baseUrl();
    });
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-seed"));
    m_db.setDatabaseName(m_dir.filePath(QStringLiteral("velkari.sqlite3")));
    // Two connections write to one file: a statement that meets the other's lock waits up to 10 s
    // for it instead of failing at once.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_db.open())
        qFatal("seed database: %s", qPrintable(m_db.lastError().text()));
    // SQLite sets this per connection, so the server's own setting would not cover statements run
    // through m_db.
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

BenchServer::~BenchServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    m_db.close();
    // The handle must be let go before removeDatabase, which otherwise finds the connection still
    // in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-seed"));
    // After serveFromOwnProcess the pointer is already empty and the reset does nothing.
    onServer([this] { m_server.reset(); });
    // Has to come before quit(): a blocking call needs the event loop of m_thread still running,
    // or it would never return.
    QMetaObject::invokeMethod(
        m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void BenchServer::serveFromOwnProcess()
{
    // The threaded server goes first, so that two servers never work on the same data directory.
    onServer([this] { m_server.reset(); });
    m_process.setProgram(QStringLiteral(VELKARI_DEVSERVER_PATH));
    m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), m_dir.path()});
    // Only the child's error output is passed through; its standard output stays readable here,
    // where the address is looked for.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#if defined(Q_OS_LINUX)
    // A benchmark that stops on a failure takes its server with it.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    m_process.start();
    if (!m_process.waitForStarted(10000))
        qFatal("server process: %s", qPrintable(m_process.errorString()));
    const QByteArray mark = "listening on ";
    QByteArray line;
    // Lines before the announcement are read and dropped. The 30 s limit applies to each wait for
    // output, not to the whole start.
    while (!line.contains(mark)) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(30000))
            qFatal("the server process did not start listening");
        line = m_process.readLine();
    }
    m_baseUrl = QUrl(QString::fromUtf8(line.mid(line.indexOf(mark) + mark.size()).trimmed()));
    // QUrl::port() gives -1 when the address names no port, so such an address is refused too.
    if (!m_baseUrl.isValid() || m_baseUrl.port() <= 0)
        qFatal("the server process named no address: %s", line.constData());
}

// Must not be called from m_thread itself, where the blocking call would wait for itself. Because
// the caller waits, `work` may capture its locals by reference.
void BenchServer::onServer(const std::function<void()> &work)
{
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
}

devserver::DevServer::CreatedUser BenchServer::createUser(const QString &email, const QString &password,
                                                          const QString &name)
{
    if (!m_server)
        qFatal("the server runs in its own process now");
    devserver::DevServer::CreatedUser created;
    onServer([&] { created = m_server->createUser(email, password, name); });
    // An id of 0 is taken as failure, so callers get a usable id or the program ends.
    if (created.id == 0)
        qFatal("could not create %s", qPrintable(email));
    return created;
}

void BenchServer::startMessageStream(QList<qint64> senders, qint64 receiver, int perSecond, int seconds)
{
    if (!m_server)
        qFatal("the server runs in its own process now");
    // The exchange stands last, so bad arguments return without setting the flag. It yields the
    // old value: while one stream runs, a second call changes nothing.
    if (senders.isEmpty() || perSecond <= 0 || seconds <= 0 || m_streamRunning.exchange(true))
        return;
    m_streamSent = 0;
    // Queued, not blocking, so the arguments are captured by value: the caller's copies are gone
    // by the time this runs.
    QMetaObject::invokeMethod(m_context, [this, senders, receiver, perSecond, seconds] {
        auto *timer = new QTimer(m_context);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(10);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        // Widened before multiplying, so a high rate over a long time does not overflow an int.
        const qint64 total = qint64(perSecond) * seconds;
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, clock, senders, receiver, perSecond, total] {
            // Counts what should have been sent by now, rounded down. At 50 a second for 2 s the
            // total is 100: a tick at 35 ms makes 1 due, and a late one at 230 ms makes 11, so the
            // loop sends the 10 missing ones together.
            const qint64 due = std::min(total, clock->elapsed() * perSecond / 1000);
            for (qint64 n = m_streamSent.load(); n < due; ++n) {
                const qint64 sender = senders.at(n % senders.size());
                m_server->sendTextMessage(sender, receiver, QStringLiteral("Akış %1").arg(n));
                ++m_streamSent;
            }
            if (m_streamSent.load() >= total) {
                timer->stop();
                // deleteLater because this lambda runs from the timer's own signal; the connection
                // and the shared clock go with the timer.
                timer->deleteLater();
                m_streamRunning = false;
            }
        });
        timer->start();
    });
}

// Binds `values` to the placeholders by position. A failure ends the program, so no benchmark runs
// on half-seeded data.
void BenchServer::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery q(m_db);
    if (!q.prepare(statement))
        qFatal("prepare: %s", qPrintable(q.lastError().text()));
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (!q.exec())
        qFatal("exec: %s (%s)", qPrintable(q.lastError().text()), qPrintable(statement));
}

void BenchServer::execRows(const QString &statement, const QList<QVariantList> &rows)
{
    if (!m_db.transaction())
        qFatal("transaction: %s", qPrintable(m_db.lastError().text()));
    QSqlQuery q(m_db);
    if (!q.prepare(statement))
        qFatal("prepare: %s", qPrintable(q.lastError().text()));
    // The statement is prepared once, and each row overwrites the bound values by position. A
    // failing row ends the program before the commit, so none of the rows stay.
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i)
            q.bindValue(i, row.at(i));
        if (!q.exec())
            qFatal("exec: %s (%s)", qPrintable(q.lastError().text()), qPrintable(statement));
    }
    if (!m_db.commit())
        qFatal("commit: %s", qPrintable(m_db.lastError().text()));
}

// Unlike exec, a failure does not end the program: an error and an empty result both give an
// invalid QVariant, which callers read as an empty string or 0.
QVariant BenchServer::scalar(const QString &statement, const QVariantList &values)
{
    QSqlQuery q(m_db);
    q.prepare(statement);
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

} // namespace velkari::bench
