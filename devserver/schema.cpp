/*
 * Holds the database layout as an ordered list of SQL scripts and brings a database up to the end
 * of that list. A script's position is its version: the number stored in the database tells how
 * many scripts it has already run, and migrateSchema runs the rest in order. Reordering or
 * removing an entry would therefore make existing databases skip or repeat steps.
 */
#include "schema.h"

#include "database.h"

#include <QStringList>

namespace velkari::devserver {

namespace {

// Times are milliseconds since the epoch (UTC). Each entry is one migration step;
// append new steps, never edit shipped ones.
const QStringList &migrations()
{
    // A message goes to one person or to one group: the CHECK on messages refuses a row with both
    // targets or with neither, since then both IS NULL tests give the same value. AUTOINCREMENT
    // keeps SQLite from reusing the id of a deleted row, so a stored last_read_id cannot come to
    // mean a later message. The ON DELETE actions work only on a connection that has SQLite's
    // foreign_keys setting on.
    static const QStringList steps = {
        QStringLiteral(R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  nickname TEXT,
  gender TEXT,
  age INTEGER,
  password_hash TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT '',
  email_confirmed INTEGER NOT NULL DEFAULT 0,
  is_banned INTEGER NOT NULL DEFAULT 0,
  ban_reason TEXT,
  photo_file TEXT,
  ringtone_file TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE sessions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  device_platform TEXT,
  device_name TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE access_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL,
  rotated_at INTEGER
);
CREATE TABLE mail_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used_at INTEGER
);
CREATE TABLE devices (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  platform TEXT NOT NULL,
  name TEXT NOT NULL,
  notifications_enabled INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, platform, name)
);
CREATE TABLE friends (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  friend_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, friend_id)
);
CREATE TABLE blocks (
  blocker_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  blocked_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (blocker_id, blocked_id)
);
CREATE TABLE groups (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  photo_file TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE group_members (
  group_id INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  joined_at INTEGER NOT NULL,
  last_read_id INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (group_id, user_id)
);
CREATE TABLE invitations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  group_id INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  inviter_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  UNIQUE (group_id, user_id)
);
CREATE TABLE voice_rooms (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  group_id INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  creator_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sender_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  receiver_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  group_id INTEGER REFERENCES groups(id) ON DELETE CASCADE,
  content TEXT,
  stored_file TEXT,
  original_file_name TEXT,
  content_type TEXT,
  file_size INTEGER,
  file_type TEXT,
  sent_at INTEGER NOT NULL,
  CHECK ((receiver_id IS NULL) <> (group_id IS NULL))
);
CREATE INDEX messages_direct ON messages(sender_id, receiver_id, id);
CREATE INDEX messages_direct_in ON messages(receiver_id, sender_id, id);
CREATE INDEX messages_group ON messages(group_id, id);
CREATE TABLE direct_reads (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  other_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  last_read_id INTEGER NOT NULL,
  PRIMARY KEY (user_id, other_id)
);
CREATE TABLE reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  reporter_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
  reported_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  reason TEXT NOT NULL,
  evidence_file TEXT NOT NULL,
  evidence_type TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  resolved_at INTEGER,
  resolved_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
  resolution_note TEXT
);
)sql"),
        // Room listings by group, and cleanup of expired tokens by expiry.
        QStringLiteral(R"sql(
CREATE INDEX voice_rooms_group ON voice_rooms(group_id);
CREATE INDEX access_tokens_expiry ON access_tokens(expires_at);
CREATE INDEX refresh_tokens_expiry ON refresh_tokens(expires_at);
)sql"),
    };
    return steps;
}

} // namespace

int schemaVersion()
{
    // The version a fully migrated database carries; with the two steps above it is 2.
    return int(migrations().size());
}

void migrateSchema(Database &db)
{
    // SQLite reports 0 for a new database, so all steps run there. A database at 1 runs only the
    // entry at index 1 and is then marked 2.
    const int current = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    const auto &steps = migrations();
    // A higher number means steps this build does not know, so it stops before touching anything.
    // An equal number passes, and the loop below does nothing.
    if (current > steps.size())
        throw DbError("the database was written by a newer server (schema version " + std::to_string(current) + ")");
    for (int i = current; i < steps.size(); ++i) {
        // One transaction per step holds both the tables and the new version number. SQLite treats
        // the two alike, so a step is not recorded without its tables, and after a failure the
        // next start resumes at the step that failed.
        Transaction tx(db);
        // The split knows nothing of SQL syntax. A step must not contain a semicolon inside a
        // string, a comment or a trigger body, or it would be cut in the middle of a statement.
        const auto statements = steps.at(i).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const auto &statement : statements) {
            // The text after the last semicolon is just a line break, which SkipEmptyParts does
            // not remove.
            if (!statement.trimmed().isEmpty())
                db.exec(statement);
        }
        // PRAGMA takes no bound values; i + 1 is our own number.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(i + 1));
        tx.commit();
    }
}

} // namespace velkari::devserver
