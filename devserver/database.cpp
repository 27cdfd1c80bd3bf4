/*
 * Keeps one named SQLite connection and funnels its statements through exec(), which turns each
 * failed prepare or run into a DbError. The scalar, insert, changed and transaction calls build on
 * it. open() must succeed first, and it reports failure by its return value instead of throwing.
 */
#include "database.h"

#include <QAtomicInteger>
#include <QSqlError>

namespace velkari::devserver {

namespace {
QAtomicInteger<int> s_connections = 0;
}

Database::Database()
    : m_name(QStringLiteral("velkari-devserver-%1").arg(s_connections.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    if (m_db.isValid()) {
        m_db.close();
        // Drop the handle first: Qt warns that a connection is still in use if removeDatabase()
        // runs while a copy of it exists.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool Database::open(const QString &file, QString *error)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        if (error)
            *error = m_db.lastError().text();
        return false;
    }
    try {
        // SQLite keeps this setting per connection, so it has to be sent on each open.
        exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    } catch (const DbError &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(("prepare failed: " + q.lastError().text() + " in " + sql).toStdString());
    for (const auto &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(("query failed: " + q.lastError().text() + " in " + sql).toStdString());
    return q;
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    auto q = exec(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

qint64 Database::insert(const QString &sql, const QVariantList &values)
{
    return exec(sql, values).lastInsertId().toLongLong();
}

int Database::changed(const QString &sql, const QVariantList &values)
{
    return exec(sql, values).numRowsAffected();
}

void Database::begin()
{
    // IMMEDIATE takes the write lock at once, so a busy database fails here and not halfway
    // through a change.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    try {
        // Transaction calls this from its destructor, perhaps while another exception unwinds, so
        // a DbError must not escape.
        exec(QStringLiteral("ROLLBACK"));
    } catch (const DbError &) {
        // Nothing was open (the failure came before BEGIN took effect).
    }
}

} // namespace velkari::devserver
