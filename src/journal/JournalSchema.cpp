#include "journal/JournalSchema.h"

#include "journal/JournalConnection.h"

#include <QSqlQuery>
#include <QStringList>

namespace JournalSchema {
namespace {

// Times are UTC milliseconds since the Unix epoch; numbers a unit never learnt are NULL.
const QStringList CreateStatements = {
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

bool create(JournalConnection &connection, QString *error)
{
    for (const QString &statement : CreateStatements) {
        if (!connection.exec(statement, error))
            return false;
    }
    QSqlQuery info(connection.database());
    info.prepare(QStringLiteral("INSERT INTO journal_info (key, value) VALUES (?, ?)"));
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("format"), QLatin1String(FormatName)},
        {QStringLiteral("schema_version"), QString::number(Version)},
    };
    for (const auto &[key, value] : values) {
        info.bindValue(0, key);
        info.bindValue(1, value);
        if (!execQuery(info, error))
            return false;
    }
    return true;
}

} // namespace

Found inspect(JournalConnection &connection, QString *error)
{
    // The first read tells a file that is no SQLite database at all.
    const QVariant tables = connection.value(QStringLiteral("SELECT count(*) FROM sqlite_master"), error);
    if (!tables.isValid()) {
        *error = QStringLiteral("not a journal (%1)").arg(*error);
        return Found::Refused;
    }
    if (tables.toInt() == 0)
        return Found::Empty;

    QSqlQuery query(connection.database());
    if (!query.exec(QStringLiteral("SELECT key, value FROM journal_info"))) {
        *error = QStringLiteral("not a journal: a database of another program (it has no journal_info table)");
        return Found::Refused;
    }
    QString format;
    QString version;
    while (query.next()) {
        if (query.value(0).toString() == QLatin1String("format"))
            format = query.value(1).toString();
        else if (query.value(0).toString() == QLatin1String("schema_version"))
            version = query.value(1).toString();
    }
    bool numeric = false;
    const int found = version.toInt(&numeric);
    if (format != QLatin1String(FormatName) || !numeric || found < 1) {
        *error = QStringLiteral("not a journal: a database of another program (format \"%1\", version \"%2\")")
                     .arg(format, version);
        return Found::Refused;
    }
    if (found > Version) {
        *error = QStringLiteral("the journal has schema version %1; this program knows versions up to %2: "
                                "use a newer velka-cli")
                     .arg(found)
                     .arg(Version);
        return Found::Refused;
    }
    return Found::Journal;
}

bool prepare(JournalConnection &connection, QString *error)
{
    const Found found = inspect(connection, error);
    if (found != Found::Empty)
        return found == Found::Journal;
    WriteTransaction transaction(connection);
    if (!transaction.begin(error))
        return false;
    // Another station may have made the tables since the look above.
    switch (inspect(connection, error)) {
    case Found::Refused:
        return false;
    case Found::Journal:
        return true;
    case Found::Empty:
        break;
    }
    return create(connection, error) && transaction.commit(error);
}

} // namespace JournalSchema
