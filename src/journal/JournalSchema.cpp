/*
 * Creates, recognises and upgrades the journal schema. inspect classifies a database by its table
 * count and by the format and schema_version rows of journal_info, and create, migrate and prepare
 * build on it. create writes version 1 and then replays Migrations up to the requested version, so
 * a new journal runs the same statements as a migrated one; migrate runs the remaining Migrations
 * on an older journal. Both work inside a WriteTransaction after lockForChanges and inspect again
 * under that lock. prepare chooses between them and, when creation loses a race, accepts the
 * journal another process made.
 */
#include "journal/JournalSchema.h"

#include "journal/JournalConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace JournalSchema {
namespace {

// Times are UTC milliseconds since the Unix epoch; numbers a unit never learnt are NULL.
const QStringList Version1 = {
    QStringLiteral("CREATE TABLE journal_info (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE attempts ("
                   "attempt_id TEXT PRIMARY KEY, "
                   "station TEXT NOT NULL, "
                   "slot TEXT NOT NULL, "
                   "port TEXT NOT NULL, "
                   "adapter_serial TEXT NOT NULL, "
                   "module_serial BIGINT, "
                   "date_code TEXT NOT NULL, "
                   "customer TEXT NOT NULL, "
                   "counter_before INTEGER, "
                   "counter_after INTEGER, "
                   "firmware_before TEXT NOT NULL, "
                   "firmware_after TEXT NOT NULL, "
                   "recipe_name TEXT NOT NULL, "
                   "recipe_sha256 TEXT NOT NULL, "
                   "firmware_sha256 TEXT NOT NULL, "
                   "config_sha256 TEXT NOT NULL, "
                   "image_checksum INTEGER, "
                   "operator_name TEXT NOT NULL, "
                   "work_order TEXT NOT NULL, "
                   "start_ms BIGINT NOT NULL, "
                   "end_ms BIGINT, "
                   "outcome TEXT NOT NULL, "
                   "failed_step TEXT, "
                   "reason_code TEXT NOT NULL, "
                   "reason_text TEXT NOT NULL, "
                   "rework INTEGER NOT NULL)"),
    QStringLiteral("CREATE INDEX attempts_by_module_serial ON attempts (module_serial)"),
    QStringLiteral("CREATE INDEX attempts_by_start ON attempts (start_ms)"),
    QStringLiteral("CREATE INDEX attempts_by_end ON attempts (end_ms)"),
    QStringLiteral("CREATE INDEX attempts_by_station_outcome ON attempts (station, outcome)"),
    QStringLiteral("CREATE TABLE steps ("
                   "attempt_id TEXT NOT NULL REFERENCES attempts (attempt_id), "
                   "step_index INTEGER NOT NULL, "
                   "step TEXT NOT NULL, "
                   "outcome TEXT NOT NULL, "
                   "start_ms BIGINT NOT NULL, "
                   "end_ms BIGINT NOT NULL, "
                   "PRIMARY KEY (attempt_id, step_index))"),
    QStringLiteral("CREATE TABLE radio_checks ("
                   "attempt_id TEXT PRIMARY KEY REFERENCES attempts (attempt_id), "
                   "median_dbm INTEGER NOT NULL, "
                   "min_dbm INTEGER NOT NULL, "
                   "max_dbm INTEGER NOT NULL, "
                   "passed INTEGER NOT NULL)"),
    QStringLiteral("CREATE TABLE radio_readings ("
                   "attempt_id TEXT NOT NULL REFERENCES radio_checks (attempt_id), "
                   "reading_index INTEGER NOT NULL, "
                   "rssi_dbm INTEGER NOT NULL, "
                   "PRIMARY KEY (attempt_id, reading_index))"),
};

// The steps from one version to the next: Migrations[0] leads from 1 to 2.
const QList<QStringList> Migrations = {
    {
        // The stations that wrote to the journal, each with a number of its own: on a server a
        // station holds the advisory lock of that number while it runs.
        QStringLiteral("CREATE TABLE stations ("
                       "station TEXT PRIMARY KEY, "
                       "lock_key INTEGER NOT NULL UNIQUE, "
                       "first_start_ms BIGINT NOT NULL, "
                       "last_start_ms BIGINT NOT NULL)"),
        QStringLiteral("INSERT INTO stations (station, lock_key, first_start_ms, last_start_ms) "
                       "SELECT station, row_number() OVER (ORDER BY station), min(start_ms), max(start_ms) "
                       "FROM attempts GROUP BY station"),
    },
};
// The assert stops the build when Version changes, so Version and Migrations, which must hold
// Version - 1 lists for migrateFrom to index, are changed together.
static_assert(Version == 2, "a new version needs its migration");

// Updates the row createVersion1 inserted; the value is kept as text, like every journal_info
// value.
bool setVersion(JournalConnection &connection, int version, QString *error)
{
    QSqlQuery update(connection.database());
    update.prepare(QStringLiteral("UPDATE journal_info SET value = ? WHERE key = 'schema_version'"));
    update.addBindValue(QString::number(version));
    return execQuery(update, error);
}

// Runs the migrations from `from` up to `to` in the open transaction.
bool migrateFrom(JournalConnection &connection, int from, int to, QString *error)
{
    for (int version = from; version < to; ++version) {
        // Migrations[version - 1] leads from version to version + 1: from 1 to 2, the loop runs
        // Migrations[0] once and then records 2.
        for (const QString &statement : Migrations[version - 1]) {
            if (!connection.exec(statement, error)) {
                *error = QStringLiteral("the step to schema version %1 failed: %2").arg(version + 1).arg(*error);
                return false;
            }
        }
        if (!setVersion(connection, version + 1, error))
            return false;
    }
    return true;
}

// Makes the version 1 tables, then the format and schema_version rows, with one prepared insert
// rebound for each row.
bool createVersion1(JournalConnection &connection, QString *error)
{
    for (const QString &statement : Version1) {
        if (!connection.exec(statement, error))
            return false;
    }
    QSqlQuery info(connection.database());
    info.prepare(QStringLiteral("INSERT INTO journal_info (key, value) VALUES (?, ?)"));
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("format"), QLatin1String(FormatName)},
        {QStringLiteral("schema_version"), QStringLiteral("1")},
    };
    // The two rows are the ones inspect later checks; a new journal starts at 1 and migrateFrom
    // raises the version.
    for (const auto &[key, value] : values) {
        info.bindValue(0, key);
        info.bindValue(1, value);
        if (!execQuery(info, error))
            return false;
    }
    return true;
}

} // namespace

Found inspect(JournalConnection &connection, QString *error, int *version)
{
    // The first read tells a file that is no SQLite database at all.
    const std::optional<int> tables = connection.tableCount(error);
    // A failed count means the file could not be read as a database at all.
    if (!tables) {
        *error = QStringLiteral("not a journal (%1)").arg(*error);
        return Found::Refused;
    }
    // No tables is a new database; error is left untouched.
    if (*tables == 0)
        return Found::Empty;
    const std::optional<int> info = connection.tableCount(error, QStringLiteral("journal_info"));
    if (!info)
        return Found::Refused;
    // Tables but no journal_info is some other program's database.
    if (*info == 0) {
        *error = QStringLiteral("not a journal: a database of another program (it has no journal_info table)");
        return Found::Refused;
    }

    QSqlQuery query(connection.database());
    if (!query.exec(QStringLiteral("SELECT key, value FROM journal_info"))) {
        // The table is there: a role without the right to read it.
        *error = QStringLiteral("the journal's version cannot be read: %1").arg(sqlErrorText(query.lastError()));
        return Found::Refused;
    }
    QString format;
    QString versionText;
    // Keys other than format and schema_version are ignored.
    while (query.next()) {
        if (query.value(0).toString() == QLatin1String("format"))
            format = query.value(1).toString();
        else if (query.value(0).toString() == QLatin1String("schema_version"))
            versionText = query.value(1).toString();
    }
    bool numeric = false;
    const int found = versionText.toInt(&numeric);
    // A missing version row leaves versionText empty, toInt fails and the database is refused; the
    // version "0" is refused by found < 1.
    if (format != QLatin1String(FormatName) || !numeric || found < 1) {
        *error = QStringLiteral("not a journal: a database of another program (format \"%1\", version \"%2\")")
                     .arg(format, versionText);
        return Found::Refused;
    }
    // A journal of version 3 against Version 2 is refused instead of read with a schema this
    // program does not know.
    if (found > Version) {
        *error = QStringLiteral("the journal has schema version %1; this program knows versions up to %2: "
                                "use a newer velka-cli")
                     .arg(found)
                     .arg(Version);
        return Found::Refused;
    }
    // version is written only once the journal is accepted.
    if (version)
        *version = found;
    return found < Version ? Found::Older : Found::Journal;
}

bool create(JournalConnection &connection, QString *error, int version)
{
    WriteTransaction transaction(connection);
    // The lock comes before inspect, so the check and the creation happen under one hold of the
    // lock.
    if (!transaction.begin(error) || !connection.lockForChanges(error))
        return false;
    // Looked at again under the lock: another process may have made the tables meanwhile.
    if (const Found found = inspect(connection, error); found != Found::Empty) {
        // A refused database keeps inspect's reason; a Journal or Older result is replaced by the
        // reason that a journal exists already.
        if (found != Found::Refused)
            *error = QStringLiteral("the database holds a journal already");
        return false;
    }
    // The && chain stops at the first failure, so commit is reached only after every statement
    // succeeded; with version 1, migrateFrom runs no step.
    return createVersion1(connection, error) && migrateFrom(connection, 1, version, error)
        && transaction.commit(error);
}

bool migrate(JournalConnection &connection, QString *error)
{
    WriteTransaction transaction(connection);
    if (!transaction.begin(error) || !connection.lockForChanges(error))
        return false;
    int version = 0;
    switch (inspect(connection, error, &version)) {
    case Found::Refused:
        return false;
    case Found::Empty:
        *error = QStringLiteral("no journal to migrate: the database is empty");
        return false;
    case Found::Journal:
        // An up-to-date journal returns true without a commit, nothing having been written.
        return true;
    case Found::Older:
        break;
    }
    return migrateFrom(connection, version, Version, error) && transaction.commit(error);
}

bool prepare(JournalConnection &connection, QString *error)
{
    // The first inspect runs without a transaction, so a current journal is accepted without
    // taking the lock.
    switch (inspect(connection, error)) {
    case Found::Refused:
        return false;
    case Found::Journal:
        return true;
    case Found::Older:
        return migrate(connection, error);
    case Found::Empty:
        break;
    }
    // Another station may make the tables at the same time: the one that comes second finds them.
    if (create(connection, error))
        return true;
    // A separate string keeps create's reason in error; the result is true only if a current
    // journal now exists, as when another station made it first.
    QString again;
    return inspect(connection, &again) == Found::Journal;
}

} // namespace JournalSchema
