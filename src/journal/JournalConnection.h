#pragma once

#include "journal/JournalLocation.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

class QSqlError;
class QSqlQuery;

// One Qt SQL connection to a journal under a name of its own: an SQLite file (QSQLITE) or a
// database on a PostgreSQL server (QPSQL). Qt binds a connection to the thread that made it, so
// each thread that works on the journal makes its own; the name is removed from Qt's registry
// when the connection goes. The few statements in which the two databases differ are here.
class JournalConnection
{
public:
    enum class Access { ReadWrite, ReadOnly };

    struct Options
    {
        int busyTimeoutMs = 5000; // SQLite: how long a write waits for another writer
        int connectTimeoutS = 5;  // server: how long a connection attempt may take (libpq's least is 2)
    };

    JournalConnection(const JournalLocation &location, Access access, const Options &options);
    JournalConnection(const QString &path, Access access, int busyTimeoutMs = 5000);
    ~JournalConnection();
    JournalConnection(const JournalConnection &) = delete;
    JournalConnection &operator=(const JournalConnection &) = delete;

    // Opens the file (read-write: creates it when missing) or connects to the server, without a
    // password of its own: libpq takes one from ~/.pgpass, PGPASSFILE or PGPASSWORD. Opening
    // again closes the connection first. False with the reason in `error`.
    bool open(QString *error);
    void close();
    QSqlDatabase database() const;
    const JournalLocation &location() const { return m_location; }
    QString path() const { return m_location.displayName(); }
    bool isServer() const { return m_location.isServer(); }

    // Runs one statement; false with the driver's text in `error`.
    bool exec(const QString &sql, QString *error);
    // The first column of the first row `sql` gives; an invalid value when it failed or gave no row.
    QVariant value(const QString &sql, QString *error);
    // SQLite: WAL and synchronous=FULL, checked: a commit is on the disk when it returns, and
    // readers (velka-cli journal, another station) never wait for the writer. A server keeps
    // its commits by itself.
    bool makeDurable(QString *error);
    // Whether the server still answers; false once the connection broke.
    bool answers();

    // Begins a write transaction. SQLite takes the write lock at once (BEGIN IMMEDIATE): reading
    // first and upgrading later could fail without waiting when another station committed in
    // between.
    bool beginWrite(QString *error);
    // Begins a transaction that reads the journal as it stood at one moment.
    bool beginRead(QString *error);
    // Inside a write transaction: holds off other processes' schema changes and station
    // registrations until it ends (a server's transaction lock; SQLite's write lock is one).
    bool lockForChanges(QString *error);
    // How many tables the journal's database has; with `name`, 1 when that table exists.
    std::optional<int> tableCount(QString *error, const QString &name = QString());

private:
    JournalLocation m_location;
    QString m_name;
    Access m_access;
    Options m_options;
};

// A write transaction (JournalConnection::beginWrite), rolled back unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(JournalConnection &connection) : m_connection(connection) {}
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    bool begin(QString *error);
    bool commit(QString *error);

private:
    JournalConnection &m_connection;
    bool m_open = false;
};

// The key class of the journal's advisory locks on a server; 0 within it is the lock for schema
// changes and registrations, a station's own key (its row in the table stations) is its lock.
inline constexpr int AdvisoryLockClass = 0x56454C4B;

// The text a failed statement gives: the database's own words ("database or disk is full"),
// else Qt's.
QString sqlErrorText(const QSqlError &error);
// Runs a prepared query; false with its error in `error`.
bool execQuery(QSqlQuery &query, QString *error);
