#include "journal/JournalConnection.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString Driver = QStringLiteral("QSQLITE");

QString uniqueConnectionName()
{
    static QAtomicInteger<quint64> next = 0;
    return QStringLiteral("velka-journal-%1").arg(next.fetchAndAddRelaxed(1));
}

} // namespace

JournalConnection::JournalConnection(const QString &path, Access access, int busyTimeoutMs)
    : m_path(path)
    , m_name(uniqueConnectionName())
    , m_access(access)
    , m_busyTimeoutMs(busyTimeoutMs)
{
}

JournalConnection::~JournalConnection()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    } // no handle of it may be left when it is removed
    QSqlDatabase::removeDatabase(m_name);
}

bool JournalConnection::open(QString *error)
{
    if (!QSqlDatabase::isDriverAvailable(Driver)) {
        *error = QStringLiteral("Qt's SQLite driver (QSQLITE) is missing: install libqt6sql6-sqlite");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(Driver, m_name);
    db.setDatabaseName(m_path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs);
    if (m_access == Access::ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        *error = sqlErrorText(db.lastError());
        return false;
    }
    return true;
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
    if (synchronous.toInt() != 2) {
        *error = QStringLiteral("the database does not take synchronous=FULL (it reports %1)").arg(synchronous.toInt());
        return false;
    }
    return true;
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
    m_open = m_connection.exec(QStringLiteral("BEGIN IMMEDIATE"), error);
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
    return database.isEmpty() ? error.text().trimmed() : database;
}

bool execQuery(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    *error = sqlErrorText(query.lastError());
    return false;
}
