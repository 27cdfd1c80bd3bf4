/*
 * Gives tests and tools a plain interface to ServerCore, to which it forwards each call. The
 * helpers that change data catch the database errors and return an id of 0 or false, so a caller
 * needs no exception handling for those. Calls that touch data need a successful start() first.
 */
#include "dev_server.h"

#include "chat_routes.h"
#include "database.h"
#include "http_types.h"
#include "hub.h"
#include "server_core.h"

#include <QDebug>

namespace velkari::devserver {

DevServer::DevServer(Options options)
    : m_core(std::make_unique<ServerCore>(std::move(options)))
{
}

// Defined here because unique_ptr needs the complete ServerCore type to delete it, and the header
// only declares that class.
DevServer::~DevServer() = default;

bool DevServer::start(QString *error)
{
    return m_core->start(error);
}

quint16 DevServer::port() const
{
    return quint16(m_core->baseUrl().port());
}

QUrl DevServer::baseUrl() const
{
    return m_core->baseUrl();
}

QUrl DevServer::hubUrl() const
{
    QUrl u = m_core->baseUrl();
    // setPath() replaces the whole path, so the base URL's trailing slash does not double up with
    // the leading one in kHubPath.
    u.setPath(QString::fromLatin1(kHubPath));
    return u;
}

const DevServer::Options &DevServer::options() const
{
    return m_core->options;
}

QStringList DevServer::demoEmails() const
{
    return m_core->demoEmails;
}

QString DevServer::demoPassword() const
{
    return m_core->demoPassword;
}

DevServer::CreatedUser DevServer::createUser(const QString &email, const QString &password, const QString &name,
                                             const QString &nickname, const QString &role)
{
    try {
        const qint64 id = m_core->insertUser(email, m_core->passwordHash(password), name, nickname, QString(),
                                             std::nullopt, role, true, QString());
        return CreatedUser{id, m_core->codeOf(id)};
    } catch (const DbError &e) {
        qWarning().noquote() << "devserver: createUser failed:" << e.what();
        return {};
    }
}

qint64 DevServer::sendTextMessage(qint64 senderId, qint64 receiverId, const QString &content)
{
    // A refused message arrives as HttpError, the type route handlers throw, and a storage failure
    // as DbError; both become 0.
    try {
        return postTextMessage(*m_core, senderId, receiverId, content);
    } catch (const DbError &) {
        return 0;
    } catch (const HttpError &) {
        return 0;
    }
}

bool DevServer::makeFriends(qint64 userA, qint64 userB)
{
    try {
        const qint64 now = ServerCore::nowMs();
        // OR IGNORE lets a repeated call succeed: a pair that already exists still returns true.
        m_core->db.exec(
            QStringLiteral(
                "INSERT OR IGNORE INTO friends (user_id, friend_id, created_at) VALUES (?, ?, ?), (?, ?, ?)"),
            {userA, userB, now, userB, userA, now});
        return true;
    } catch (const DbError &) {
        return false;
    }
}

std::optional<QString> DevServer::latestOutboxToken(const QString &email, const QString &kind) const
{
    return m_core->outbox.latestToken(email, kind);
}

int DevServer::hubInvocations(const QString &method) const
{
    // Without a hub the count is simply 0.
    return m_core->hub ? m_core->hub->invocationCount(method) : 0;
}

} // namespace velkari::devserver
