#include "single_instance.h"

#include "models/debug_log.h"

#include <QCryptographicHash>
#include <QLocalSocket>

namespace velkari {

namespace {
constexpr QByteArrayView kRaise = "raise\n";
constexpr QByteArrayView kRaised = "ok\n";
// The running client answers from its event loop; a frozen one gets this
// long before the new launch takes the profile over.
constexpr int kAnswerMs = 3000;
} // namespace

QString singleInstanceName(const QString &profileKey)
{
    // Local socket names are machine-wide (pipes on Windows, /tmp on Linux):
    // the user is part of the key. Hashed, so no path reaches the name.
    const QString user = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    const QByteArray digest
        = QCryptographicHash::hash((user + QLatin1Char('\n') + profileKey).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("velkari-") + QString::fromLatin1(digest.toHex().left(24));
}

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

bool SingleInstance::claim()
{
    if (askRunning())
        return false;
    // Only this user may connect (the socket's file mode on Unix, the pipe's ACL on Windows).
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(m_name)) {
        // Nobody answered above: the name is left over from a client that crashed.
        QLocalServer::removeServer(m_name);
        if (!server.listen(m_name)) {
            debugLog(QStringLiteral("Single-instance guard skipped: ") + server.errorString());
            return true;
        }
    }
    serve();
    return true;
}

bool SingleInstance::askRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    socket.write(kRaise.data(), kRaise.size());
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    QByteArray answer;
    while (answer.size() < kRaised.size() && socket.waitForReadyRead(kAnswerMs))
        answer += socket.readAll();
    if (answer.startsWith(kRaised)) {
        debugLog(QStringLiteral("Another client runs this profile: it was asked to come forward"));
        return true;
    }
    debugLog(QStringLiteral("The client holding this profile does not answer: taking it over"));
    return false;
}

void SingleInstance::serve()
{
    connect(&server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Anything but the one request is ignored; the peer is this user's own process.
                if (!socket->readAll().startsWith(kRaise))
                    return socket->disconnectFromServer();
                socket->write(kRaised.data(), kRaised.size());
                socket->flush();
                socket->disconnectFromServer();
                debugLog(QStringLiteral("A second launch of this profile: window raised"));
                emit raiseRequested();
            });
        }
    });
}

} // namespace velkari
