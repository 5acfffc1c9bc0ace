/*
 * Wraps one named Qt SQL connection to a journal, either an SQLite file or a PostgreSQL database,
 * and issues the few statements that differ between them. open() registers the connection under
 * its unique name on first use and sets each session's time-outs and read-only mode; exec(),
 * value() and tableCount() run statements on it, and the destructor closes it and removes the
 * name. WriteTransaction pairs beginWrite() with a COMMIT and rolls back from its destructor
 * whenever commit() did not succeed.
 */
#include "journal/JournalConnection.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString SqliteDriver = QStringLiteral("QSQLITE");
const QString ServerDriver = QStringLiteral("QPSQL");
// No statement of a station takes long; one that does waits for a lock or a sick server.
constexpr int StatementTimeoutMs = 30000;

QString uniqueConnectionName()
{
    // An atomic counter, so connections made on different threads never share a name.
    static QAtomicInteger<quint64> next = 0;
    return QStringLiteral("velka-journal-%1").arg(next.fetchAndAddRelaxed(1));
}

// The server's connect options: give up after the time-out, and find a server that vanished
// from the network within half a minute instead of the system's TCP time-out of hours.
QString serverOptions(int connectTimeoutS)
{
    // libpq takes no connect time-out under two seconds: 1 becomes 2.
    return QStringLiteral("connect_timeout=%1;application_name=velka;keepalives_idle=10;keepalives_interval=5;"
                          "keepalives_count=3;tcp_user_timeout=30000")
        .arg(std::max(2, connectTimeoutS));
}

JournalLocation sqliteFile(const QString &path)
{
    JournalLocation file;
    file.path = path;
    return file;
}

} // namespace

JournalConnection::JournalConnection(const JournalLocation &location, Access access, const Options &options)
    : m_location(location)
    , m_name(uniqueConnectionName())
    , m_access(access)
    , m_options(options)
{
}

// A bare path is an SQLite file; the server's connect time-out keeps its default.
JournalConnection::JournalConnection(const QString &path, Access access, int busyTimeoutMs)
    : JournalConnection(sqliteFile(path), access, Options{busyTimeoutMs, Options().connectTimeoutS})
{
}

JournalConnection::~JournalConnection()
{
    // A connection never opened was never registered: nothing to remove.
    if (!QSqlDatabase::contains(m_name))
        return;
    close(); // no handle of it may be left when it is removed
    QSqlDatabase::removeDatabase(m_name);
}

bool JournalConnection::open(QString *error)
{
    const QString driver = isServer() ? ServerDriver : SqliteDriver;
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *error = isServer() ? QStringLiteral("Qt's PostgreSQL driver (QPSQL) is missing: install libqt6sql6-psql")
                            : QStringLiteral("Qt's SQLite driver (QSQLITE) is missing: install libqt6sql6-sqlite");
        return false;
    }
    // The driver and its settings are fixed at the first open; a later open reuses them.
    if (!QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
        if (isServer()) {
            db.setHostName(m_location.host);
            db.setPort(m_location.port);
            db.setDatabaseName(m_location.database);
            db.setUserName(m_location.user);
            db.setConnectOptions(serverOptions(m_options.connectTimeoutS));
        } else {
            db.setDatabaseName(m_location.path);
            QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_options.busyTimeoutMs);
            if (m_access == Access::ReadOnly)
                options += QStringLiteral(";QSQLITE_OPEN_READONLY");
            db.setConnectOptions(options);
        }
    }
    QSqlDatabase db = database();
    // Closing first lets open() be called again on a live connection.
    db.close();
    if (!db.open()) {
        *error = sqlErrorText(db.lastError()); // libpq's runs over several lines, a hint last
        return false;
    }
    // The rest is per server session and is set anew on every open.
    if (!isServer())
        return true;
    if (!exec(QStringLiteral("SET statement_timeout = %1").arg(StatementTimeoutMs), error))
        return false;
    // ReadWrite stops here; ReadOnly also makes every transaction of the session read-only.
    return m_access == Access::ReadWrite || exec(QStringLiteral("SET default_transaction_read_only = on"), error);
}

void JournalConnection::close()
{
    if (QSqlDatabase::contains(m_name))
        database().close();
}

QSqlDatabase JournalConnection::database() const { return QSqlDatabase::database(m_name, false); }

bool JournalConnection::exec(const QString &sql, QString *error)
{
    QSqlQuery query(database());
    if (query.exec(sql))
        return true;
    *error = sqlErrorText(query.lastError());
    return false;
}

QVariant JournalConnection::value(const QString &sql, QString *error)
{
    QSqlQuery query(database());
    if (!query.exec(sql)) {
        *error = sqlErrorText(query.lastError());
        return {};
    }
    if (!query.next()) {
        *error = QStringLiteral("no result: %1").arg(sql);
        return {};
    }
    return query.value(0);
}

bool JournalConnection::makeDurable(QString *error)
{
    if (isServer())
        return true;
    const QVariant mode = value(QStringLiteral("PRAGMA journal_mode=WAL"), error);
    if (!mode.isValid())
        return false;
    if (mode.toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("the database does not take the WAL journal mode (it stays in %1 mode)")
                     .arg(mode.toString());
        return false;
    }
    if (!exec(QStringLiteral("PRAGMA synchronous=FULL"), error))
        return false;
    const QVariant synchronous = value(QStringLiteral("PRAGMA synchronous"), error);
    if (!synchronous.isValid())
        return false;
    // SQLite reports synchronous=FULL as 2; any other value means the setting did not take.
    if (synchronous.toInt() != 2) {
        *error = QStringLiteral("the database does not take synchronous=FULL (it reports %1)").arg(synchronous.toInt());
        return false;
    }
    return true;
}

bool JournalConnection::answers()
{
    QString ignored;
    // A closed connection answers false without running a query; the query's error text is not
    // needed.
    return database().isOpen() && value(QStringLiteral("SELECT 1"), &ignored).isValid();
}

bool JournalConnection::beginWrite(QString *error)
{
    return exec(isServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), error);
}

bool JournalConnection::beginRead(QString *error)
{
    return exec(isServer() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") : QStringLiteral("BEGIN"),
                error);
}

bool JournalConnection::lockForChanges(QString *error)
{
    // On SQLite nothing is run: the BEGIN IMMEDIATE lock already holds the other writers off.
    return !isServer() || exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1, 0)").arg(AdvisoryLockClass), error);
}

std::optional<int> JournalConnection::tableCount(QString *error, const QString &name)
{
    QSqlQuery query(database());
    // Without a name, SQLite's count is every row of sqlite_master, indexes and views included.
    QString sql = isServer()
        ? QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema()")
        : QStringLiteral("SELECT count(*) FROM sqlite_master");
    // The name is bound as a parameter, never spliced into the SQL.
    if (!name.isEmpty())
        sql += isServer() ? QStringLiteral(" AND tablename = ?") : QStringLiteral(" WHERE type = 'table' AND name = ?");
    if (!query.prepare(sql)) {
        *error = sqlErrorText(query.lastError());
        return std::nullopt;
    }
    if (!name.isEmpty())
        query.addBindValue(name);
    if (!execQuery(query, error))
        return std::nullopt;
    if (!query.next()) {
        *error = QStringLiteral("no result: %1").arg(sql);
        return std::nullopt;
    }
    return query.value(0).toInt();
}

WriteTransaction::~WriteTransaction()
{
    if (m_open) {
        QString ignored; // the write failed already; its own error is the one reported
        m_connection.exec(QStringLiteral("ROLLBACK"), &ignored);
    }
}

bool WriteTransaction::begin(QString *error)
{
    // m_open is set only when BEGIN succeeded, so the destructor never rolls back a transaction
    // that did not start.
    m_open = m_connection.beginWrite(error);
    return m_open;
}

bool WriteTransaction::commit(QString *error)
{
    if (!m_connection.exec(QStringLiteral("COMMIT"), error))
        return false; // the destructor rolls back
    m_open = false;
    return true;
}

QString sqlErrorText(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    // The driver's own text is preferred, as it names the cause; Qt's text is the fallback when
    // the driver gave none.
    return database.isEmpty() ? error.text().trimmed() : database;
}

bool execQuery(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    *error = sqlErrorText(query.lastError());
    return false;
}
