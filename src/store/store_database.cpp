/*
 * Stores sealed rows in an SQLite file, looked up by a keyed hash of their kind and name. A
 * successful open() comes first: it sets up the connection and the sealer that the row calls
 * share, and while the store is closed reads come back empty and writes do nothing. A write hashes
 * the name, seals kind, hash and payload into one body and stores it with its size and last use; a
 * read reverses this and checks the sealed head. A failed query or unseal in a row call goes to
 * broken(), which replaces the file and throws. Eviction works from the plain kind, used and size
 * columns, so it unseals nothing.
 */
#include "store_database.h"

#include "models/debug_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace velkari {

namespace {
// Sealed into each new file and unsealed when it is opened again, to prove the key fits. Changing
// this text makes existing files fail that check and be made anew.
const QByteArray checkText = QByteArrayLiteral("velkari local store");
// SQLite's side files are removed together with the database: a leftover journal could be replayed
// into the new file of the same name.
const QStringList fileSuffixes
    = {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

// Binds every value; nothing from outside ever becomes SQL text.
std::optional<QSqlQuery> exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    // An empty result means prepare or exec failed; a query that finds no rows still returns a
    // value. Values bind by position, so their order must match the question marks.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return std::nullopt;
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return std::nullopt;
    return query;
}

// The debug log is the GUI thread's: a line from here goes there.
void logLine(const QString &line)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        debugLog(line);
        return;
    }
    // The line is captured by value because the queued call runs after this function has returned.
    QMetaObject::invokeMethod(
        app, [line] { debugLog(line); }, Qt::QueuedConnection);
}

QString lastError(const QSqlDatabase &db)
{
    return db.lastError().text();
}
} // namespace

StoreDatabase::StoreDatabase(QString folder, QString connectionName)
    : m_folder(std::move(folder))
    , m_connection(std::move(connectionName))
{
}

StoreDatabase::~StoreDatabase()
{
    close();
}

// The key and account stay, which lets broken() build a new sealer after closing. Closing twice
// does no harm.
void StoreDatabase::close()
{
    if (m_db.isValid()) {
        m_db.close();
        // Our handle must go before removeDatabase(), since Qt expects no live copy of a
        // connection being removed.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_file.clear();
    m_sealer.reset();
}

// Goes further than close(): without key and account the store stays shut until open() is given
// both again.
void StoreDatabase::forget()
{
    close();
    m_key.fill(0);
    m_key.clear();
    m_account.clear();
}

void StoreDatabase::dropAll()
{
    // The connection is closed before its file is deleted. The pattern below also matches the side
    // files, whose names continue after ".db".
    forget();
    QDir dir(m_folder);
    const QStringList names = dir.entryList({QStringLiteral("*.db*")}, QDir::Files);
    for (const QString &name : names)
        QFile::remove(dir.filePath(name));
}

// Tries the existing file once; if that fails, deletes it and tries once more with an empty one. A
// second failure leaves the store closed.
bool StoreDatabase::open(const QByteArray &key, const QString &account)
{
    close();
    // Kept for broken(), which must seal a new file later without the caller's help.
    m_key = key;
    m_account = account;
    if (key.size() != CredentialSealer::keyBytes || account.isEmpty())
        return false;
    m_sealer = std::make_unique<CredentialSealer>(key);
    // The file's name says nothing of whose it is.
    const QString base = QString::fromLatin1(m_sealer->keyedHash("account/" + account.toUtf8()).toHex());
    QDir dir(m_folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    // One account's store at a time: another account's goes when this one opens.
    const QStringList names = dir.entryList({QStringLiteral("*.db*")}, QDir::Files);
    // Comparing by prefix spares this account's own side files along with its database.
    for (const QString &name : names)
        if (!name.startsWith(base + QStringLiteral(".db")))
            QFile::remove(dir.filePath(name));
    const QString file = dir.filePath(base + QStringLiteral(".db"));
    QString why;
    if (openFile(file) && prepareSchema(&why))
        return true;
    if (why.isEmpty())
        why = lastError(m_db).trimmed();
    close();
    // close() has just reset the sealer, and prepareSchema() needs one to seal the check text.
    m_sealer = std::make_unique<CredentialSealer>(key);
    for (const QString &suffix : fileSuffixes)
        QFile::remove(file + suffix);
    logLine(QStringLiteral("Local store dropped and started fresh: ")
            + (why.isEmpty() ? QStringLiteral("unreadable") : why));
    if (openFile(file) && prepareSchema(&why))
        return true;
    logLine(QStringLiteral("Local store unavailable: ") + lastError(m_db));
    close();
    return false;
}

bool StoreDatabase::openFile(const QString &file)
{
    // Not close(), which would also reset the sealer that open() has just made for
    // prepareSchema().
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(file);
    m_file = file;
    if (!m_db.open())
        return false;
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // Pages freed by eviction go back to the file system.
    return exec(m_db, QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL")).has_value()
        && exec(m_db, QStringLiteral("PRAGMA synchronous = NORMAL")).has_value();
}

// Fills a new file or checks an existing one. `why` is set only where the cause is known here;
// otherwise the caller finds a text.
bool StoreDatabase::prepareSchema(QString *why)
{
    std::optional<QSqlQuery> tables
        = exec(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'"));
    if (!tables)
        return false;
    QSqlQuery &counted = *tables;
    if (!counted.next())
        return false;
    // Without a meta table the file counts as new. Tables and meta rows are made in one
    // transaction, so a failure halfway leaves no meta table that would pass for a finished store.
    if (counted.value(0).toInt() == 0) {
        // A new file.
        if (!begin())
            return false;
        const bool made
            = exec(m_db, QStringLiteral("CREATE TABLE meta (name TEXT PRIMARY KEY, value BLOB NOT NULL)")).has_value()
            && exec(m_db,
                    QStringLiteral("CREATE TABLE items (kind INTEGER NOT NULL, name BLOB NOT NULL, "
                                   "used INTEGER NOT NULL, size INTEGER NOT NULL, body BLOB NOT NULL, "
                                   "PRIMARY KEY (kind, name))"))
                   .has_value()
            && exec(m_db, QStringLiteral("CREATE INDEX items_used ON items (kind, used)")).has_value()
            && exec(m_db, QStringLiteral("INSERT INTO meta (name, value) VALUES ('version', ?)"), {version}).has_value()
            && exec(m_db, QStringLiteral("INSERT INTO meta (name, value) VALUES ('check', ?)"),
                    {m_sealer->sealBytes(checkText)})
                   .has_value();
        if (!made) {
            m_db.rollback();
            return false;
        }
        return commit();
    }
    // A file cut short reads well until the first missing page: its header tells at once.
    std::optional<QSqlQuery> pages = exec(m_db, QStringLiteral("PRAGMA page_count"));
    std::optional<QSqlQuery> pageSize = exec(m_db, QStringLiteral("PRAGMA page_size"));
    if (!pages || !pageSize || !pages->next() || !pageSize->next())
        return false;
    // For example, 10 pages of 4096 bytes need 40960 bytes; a file of 32768 is refused here,
    // before any row is read.
    if (pages->value(0).toLongLong() * pageSize->value(0).toLongLong() > QFileInfo(m_file).size()) {
        *why = QStringLiteral("the file is cut short");
        return false;
    }
    std::optional<QSqlQuery> meta = exec(m_db, QStringLiteral("SELECT name, value FROM meta"));
    if (!meta)
        return false;
    // Both start false, so a missing meta row fails just like a wrong one.
    bool versionOk = false;
    bool keyOk = false;
    while (meta->next()) {
        const QString name = meta->value(0).toString();
        if (name == QLatin1String("version"))
            versionOk = meta->value(1).toInt() == version;
        else if (name == QLatin1String("check"))
            keyOk = m_sealer->openBytes(meta->value(1).toByteArray()) == std::optional<QByteArray>(checkText);
    }
    // Checked at once: a file of an older format or sealed with another key is no use.
    if (!versionOk || !keyOk) {
        *why = versionOk ? QStringLiteral("it does not open with this key") : QStringLiteral("unknown version");
        return false;
    }
    // Meta alone does not prove the rest: this fails if the items table is missing or can't be
    // read.
    return exec(m_db, QStringLiteral("SELECT count(*) FROM items")).has_value();
}

QByteArray StoreDatabase::rowName(StoreKind kind, const QByteArray &name) const
{
    // The kind is part of the hash, so equal names of different kinds get different hashes: a
    // conversation "x" hashes "3/x", a picture "x" hashes "4/x".
    return m_sealer->keyedHash(QByteArray::number(static_cast<int>(kind)) + '/' + name);
}

QByteArray StoreDatabase::sealRow(StoreKind kind, const QByteArray &hashed, const QByteArray &payload) const
{
    // The sealed text is one kind byte, then the hashed name, then the payload. openRow() builds
    // the same head to compare and cut off, so the two must change together.
    return m_sealer->sealBytes(char(static_cast<int>(kind)) + hashed + payload);
}

std::optional<QByteArray> StoreDatabase::openRow(StoreKind kind, const QByteArray &hashed, const QByteArray &body) const
{
    std::optional<QByteArray> plain = m_sealer->openBytes(body);
    const QByteArray head = char(static_cast<int>(kind)) + hashed;
    if (!plain || !plain->startsWith(head))
        return std::nullopt;
    return plain->mid(head.size());
}

void StoreDatabase::broken(const QString &why)
{
    logLine(QStringLiteral("Local store dropped and started fresh: ") + why);
    // Copied first because close() clears m_file.
    const QString file = m_file;
    close();
    for (const QString &suffix : fileSuffixes)
        QFile::remove(file + suffix);
    // Started fresh at once: what the session keeps from now on is kept again.
    if (openFile(file)) {
        QString ignored;
        // Must come before prepareSchema(), which seals the check text with it. If the schema
        // fails, the store is closed and later row calls do nothing.
        m_sealer = std::make_unique<CredentialSealer>(m_key);
        if (!prepareSchema(&ignored))
            close();
    }
    // Thrown even when the new file is ready, so the caller learns that the earlier rows are gone.
    throw StoreBroken{why};
}

std::optional<StoreRow> StoreDatabase::read(StoreKind kind, const QByteArray &name)
{
    if (!isOpen())
        return std::nullopt;
    const QByteArray hashed = rowName(kind, name);
    std::optional<QSqlQuery> query
        = exec(m_db, QStringLiteral("SELECT body, used FROM items WHERE kind = ? AND name = ?"),
               {static_cast<int>(kind), hashed});
    if (!query)
        broken(lastError(m_db));
    // A missing row is an ordinary miss; only a failed query or unseal drops the store.
    if (!query->next())
        return std::nullopt;
    std::optional<QByteArray> payload = openRow(kind, hashed, query->value(0).toByteArray());
    if (!payload)
        broken(QStringLiteral("a row does not open with this key"));
    return StoreRow{*payload, query->value(1).toLongLong()};
}

// Rows come least recently used first. Their names exist only as hashes, so a caller that needs to
// know which row is which must find it in the payload.
QList<StoreRow> StoreDatabase::readAll(StoreKind kind)
{
    QList<StoreRow> rows;
    if (!isOpen())
        return rows;
    std::optional<QSqlQuery> query
        = exec(m_db, QStringLiteral("SELECT name, body, used FROM items WHERE kind = ? ORDER BY used"),
               {static_cast<int>(kind)});
    if (!query)
        broken(lastError(m_db));
    while (query->next()) {
        std::optional<QByteArray> payload = openRow(kind, query->value(0).toByteArray(), query->value(1).toByteArray());
        if (!payload)
            broken(QStringLiteral("a row does not open with this key"));
        rows.append(StoreRow{*payload, query->value(2).toLongLong()});
    }
    // next() returns false both at the end and on an error; without this check a partial list
    // would pass for the whole.
    if (query->lastError().isValid())
        broken(query->lastError().text());
    return rows;
}

void StoreDatabase::write(StoreKind kind, const QByteArray &name, const QByteArray &payload, qint64 used)
{
    if (!isOpen())
        return;
    const QByteArray hashed = rowName(kind, name);
    const QByteArray body = sealRow(kind, hashed, payload);
    // Kind and name are the primary key, so writing a name again replaces its row, last use
    // included. The size recorded is that of the sealed body, which storedBytes() adds up.
    if (!exec(m_db,
              QStringLiteral("INSERT OR REPLACE INTO items (kind, name, used, size, body) VALUES (?, ?, ?, ?, ?)"),
              {static_cast<int>(kind), hashed, used, body.size(), body}))
        broken(lastError(m_db));
}

void StoreDatabase::touch(StoreKind kind, const QByteArray &name, qint64 used)
{
    if (!isOpen())
        return;
    // A name that is not stored matches no row, which is not a failure.
    if (!exec(m_db, QStringLiteral("UPDATE items SET used = ? WHERE kind = ? AND name = ?"),
              {used, static_cast<int>(kind), rowName(kind, name)}))
        broken(lastError(m_db));
}

void StoreDatabase::remove(StoreKind kind, const QByteArray &name)
{
    if (!isOpen())
        return;
    if (!exec(m_db, QStringLiteral("DELETE FROM items WHERE kind = ? AND name = ?"),
              {static_cast<int>(kind), rowName(kind, name)}))
        broken(lastError(m_db));
}

bool StoreDatabase::begin()
{
    return m_db.transaction();
}

bool StoreDatabase::commit()
{
    return m_db.commit();
}

qint64 StoreDatabase::storedBytes()
{
    // sum() over no rows gives NULL; coalesce turns that into 0.
    std::optional<QSqlQuery> query = exec(m_db, QStringLiteral("SELECT coalesce(sum(size), 0) FROM items"));
    if (!query || !query->next())
        broken(lastError(m_db));
    return query->value(0).toLongLong();
}

int StoreDatabase::evict(int conversations, int previews, qint64 sizeLimit)
{
    if (!isOpen())
        return 0;
    int removed = 0;
    // Deletes all but the `count` rows of a kind with the highest `used`: with 32 conversations
    // and a count of 30, the two used longest ago go.
    const auto keepNewest = [&](StoreKind kind, int count) {
        std::optional<QSqlQuery> query
            = exec(m_db,
                   QStringLiteral("DELETE FROM items WHERE kind = ? AND name NOT IN "
                                  "(SELECT name FROM items WHERE kind = ? ORDER BY used DESC LIMIT ?)"),
                   {static_cast<int>(kind), static_cast<int>(kind), count});
        if (!query)
            broken(lastError(m_db));
        removed += query->numRowsAffected();
    };
    keepNewest(StoreKind::Conversation, conversations);
    keepNewest(StoreKind::Preview, previews);
    qint64 over = storedBytes() - sizeLimit;
    if (over > 0) {
        // Dashboard and preview rows count towards the total but are not candidates here.
        std::optional<QSqlQuery> oldest
            = exec(m_db, QStringLiteral("SELECT kind, name, size FROM items WHERE kind IN (?, ?) ORDER BY used"),
                   {static_cast<int>(StoreKind::Conversation), static_cast<int>(StoreKind::Picture)});
        if (!oldest)
            broken(lastError(m_db));
        QList<QVariantList> doomed;
        // With 50 bytes over and sizes 30, 40 and 20 from the oldest on, the first leaves 20 over
        // and the second brings it to -20, so the third stays.
        while (over > 0 && oldest->next()) {
            doomed.append({oldest->value(0), oldest->value(1)});
            over -= oldest->value(2).toLongLong();
        }
        // The read is finished before the deletes start, so no cursor walks the table while its
        // rows go.
        oldest->finish();
        for (const QVariantList &row : doomed) {
            if (!exec(m_db, QStringLiteral("DELETE FROM items WHERE kind = ? AND name = ?"), row))
                broken(lastError(m_db));
            ++removed;
        }
    }
    // The result is ignored: the rows are already deleted, and a failure here only concerns file
    // space.
    if (removed > 0)
        exec(m_db, QStringLiteral("PRAGMA incremental_vacuum"));
    return removed;
}

} // namespace velkari
