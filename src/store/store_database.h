#pragma once
// One account's store file: an SQLite database of sealed rows, used on the
// store's own thread only. Every row's name is a keyed hash and its body is
// sealed with the store key, its kind and name sealed inside it, so the file
// holds no text of the account and a row moved under another name does not
// open. A file that does not open, does not unseal or has another version is
// removed and made again.
#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>

#include "api/credential_sealer.h"

namespace velkari {

enum class StoreKind : int {
    Dashboard = 1,
    Preview = 2,
    Conversation = 3,
    Picture = 4,
};

struct StoreRow {
    QByteArray payload; // opened
    qint64 used = 0; // ms since the epoch
};

class StoreDatabase {
public:
    static constexpr int version = 1;

    // `folder` holds the store files of this profile and nothing else.
    StoreDatabase(QString folder, QString connectionName);
    ~StoreDatabase();
    StoreDatabase(const StoreDatabase &) = delete;
    StoreDatabase &operator=(const StoreDatabase &) = delete;

    // Opens (or makes) the file of `account` under `key`, removing any other
    // account's files. False when no usable file could be had (then nothing is kept).
    bool open(const QByteArray &key, const QString &account);
    bool isOpen() const { return m_db.isOpen(); }
    // Closes and removes every store file in the folder.
    void dropAll();
    // The file of the account open now ("" when none).
    QString filePath() const { return m_file; }
    // Closes the connection (on the thread that opened it).
    void close();

    // Each keyed by its name as given (hashed here). A failure to read or
    // unseal drops the whole store: it throws StoreBroken after dropping.
    std::optional<StoreRow> read(StoreKind kind, const QByteArray &name);
    QList<StoreRow> readAll(StoreKind kind);
    void write(StoreKind kind, const QByteArray &name, const QByteArray &payload, qint64 used);
    void touch(StoreKind kind, const QByteArray &name, qint64 used);
    void remove(StoreKind kind, const QByteArray &name);

    bool begin();
    bool commit();
    // Keeps at most `conversations` conversations and the sealed bytes of all
    // rows within `sizeLimit`, the least recently used conversations and
    // pictures going first; returns the rows removed.
    int evict(int conversations, int previews, qint64 sizeLimit);
    qint64 storedBytes();

private:
    QByteArray rowName(StoreKind kind, const QByteArray &name) const;
    QByteArray sealRow(StoreKind kind, const QByteArray &hashed, const QByteArray &payload) const;
    std::optional<QByteArray> openRow(StoreKind kind, const QByteArray &hashed, const QByteArray &body) const;
    bool openFile(const QString &file);
    bool prepareSchema(QString *why);
    void forget();
    [[noreturn]] void broken(const QString &why);

    QString m_folder;
    QString m_connection;
    QString m_file;
    QByteArray m_key;
    QString m_account;
    QSqlDatabase m_db;
    std::unique_ptr<CredentialSealer> m_sealer;
};

// Thrown after a store that could not be read was dropped.
struct StoreBroken {
    QString why;
};

} // namespace velkari
