#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlError;
class QSqlQuery;

// One Qt SQL connection to a journal file under a name of its own. Qt binds a connection to the
// thread that made it, so each thread that works on the journal makes its own; the name is
// removed from Qt's registry when the connection goes.
class JournalConnection
{
public:
    enum class Access { ReadWrite, ReadOnly };

    JournalConnection(const QString &path, Access access, int busyTimeoutMs = 5000);
    ~JournalConnection();
    JournalConnection(const JournalConnection &) = delete;
    JournalConnection &operator=(const JournalConnection &) = delete;

    // Opens the file (read-write: creates it when missing). False with the reason in `error`.
    bool open(QString *error);
    QSqlDatabase database() const;
    QString path() const { return m_path; }

    // Runs one statement; false with the driver's text in `error`.
    bool exec(const QString &sql, QString *error);
    // The first column of the first row `sql` gives; an invalid value when it failed or gave no row.
    QVariant value(const QString &sql, QString *error);
    // WAL and synchronous=FULL, checked: a commit is on the disk when it returns, and readers
    // (velka-cli journal, another station) never wait for the writer.
    bool makeDurable(QString *error);

private:
    QString m_path;
    QString m_name;
    Access m_access;
    int m_busyTimeoutMs;
};

// A write transaction that takes the write lock at once (BEGIN IMMEDIATE): reading first and
// upgrading later could fail without waiting when another station committed in between. Rolled
// back unless committed.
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

// The text a failed statement gives: the database's own words ("database or disk is full"),
// else Qt's.
QString sqlErrorText(const QSqlError &error);
// Runs a prepared query; false with its error in `error`.
bool execQuery(QSqlQuery &query, QString *error);
