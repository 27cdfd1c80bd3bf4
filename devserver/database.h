#pragma once
// The server's SQLite connection: parameterised statements only, errors as exceptions.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <stdexcept>

namespace velkari::devserver {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool open(const QString &file, QString *error);

    // Runs one statement with positional "?" values; throws DbError on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    qint64 insert(const QString &sql, const QVariantList &values = {});
    int changed(const QString &sql, const QVariantList &values = {});

    void begin();
    void commit();
    void rollback();

private:
    QString m_name;
    QSqlDatabase m_db;
};

// Rolls back unless commit() ran, so a failed handler never leaves half a change.
class Transaction {
public:
    explicit Transaction(Database &db)
        : m_db(db)
    {
        m_db.begin();
    }
    ~Transaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace velkari::devserver
