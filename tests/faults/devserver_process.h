#pragma once
// The development server as a separate process that a test can kill, restart
// on the same port and data, freeze (SIGSTOP: the kernel still accepts
// connections, nobody answers) and thaw. Waiting for it keeps the test's event
// loop turning, so the client under test runs on meanwhile.
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QUrl>
#include <memory>
#include <signal.h>

namespace velkari::test {

class DevServerProcess {
public:
    DevServerProcess(QString dataDir, QStringList extraArguments)
        : m_dataDir(std::move(dataDir))
        , m_extra(std::move(extraArguments))
    {
        // A free port, kept for every restart.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    ~DevServerProcess()
    {
        if (m_process && m_process->state() != QProcess::NotRunning)
            kill();
    }

    quint16 port() const { return m_port; }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }

    // Starts the process and waits, turning the event loop, until it listens.
    bool start(int timeoutMs = 20000)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(QStringLiteral(VELKARI_DEVSERVER_PATH));
        m_process->setArguments(
            QStringList{QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--data"), m_dataDir}
            + m_extra);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_output.clear();
        QProcess *process = m_process.get();
        QObject::connect(process, &QProcess::readyRead, process, [this, process] { m_output += process->readAll(); });
        m_process->start();
        const bool ready = QTest::qWaitFor(
            [this] { return m_output.contains("listening on") || m_process->state() == QProcess::NotRunning; },
            timeoutMs);
        if (!ready || !m_output.contains("listening on")) {
            qWarning("velkari-devserver did not start: %s", m_output.constData());
            return false;
        }
        qInfo("fault: the development server listens (pid %lld)", m_process->processId());
        return true;
    }

    // SIGKILL: no close message, no goodbye, sockets reset by the kernel. A
    // frozen server dies frozen: thawing it first would let it answer.
    void kill()
    {
        qInfo("fault: killing the development server (pid %lld)", m_process->processId());
        m_process->kill();
        m_process->waitForFinished(5000);
        m_frozen = false;
    }
    void freeze()
    {
        ::kill(pid_t(m_process->processId()), SIGSTOP);
        m_frozen = true;
    }
    void thaw()
    {
        if (m_frozen && m_process)
            ::kill(pid_t(m_process->processId()), SIGCONT);
        m_frozen = false;
    }
    QByteArray output() const { return m_output; }

private:
    QString m_dataDir;
    QStringList m_extra;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    bool m_frozen = false;
};

} // namespace velkari::test
