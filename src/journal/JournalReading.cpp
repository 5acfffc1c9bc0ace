/*
 * Reads journal attempts back into UnitRecord values for reports. readJournal checks the location,
 * opens a read-only connection and accepts only a current or older journal according to
 * JournalSchema::inspect, then hands over to loadAttempts. loadAttempts wraps the work in a read
 * transaction and always rolls it back. Inside it, loadInto runs four forward-only queries
 * (attempts, steps, radio checks, radio readings), each with the same optional since-filter, and
 * attaches rows to records through a hash from attempt id to list position built in the first
 * pass. Readings must be read after checks, because they are attached only to a record that
 * already holds a radio check.
 */
#include "journal/JournalReading.h"

#include "journal/JournalConnection.h"
#include "journal/JournalSchema.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace JournalReading {
namespace {

// The attempt columns in the order recordAt reads them by position: moving or adding a column here
// needs the same change in recordAt.
const QString Columns = QStringLiteral(
    "a.attempt_id, a.station, a.slot, a.port, a.adapter_serial, a.module_serial, a.date_code, a.customer, "
    "a.counter_before, a.counter_after, a.firmware_before, a.firmware_after, a.recipe_name, a.recipe_sha256, "
    "a.firmware_sha256, a.config_sha256, a.image_checksum, a.operator_name, a.work_order, a.start_ms, a.end_ms, "
    "a.outcome, a.failed_step, a.reason_code, a.reason_text, a.rework");

// NULL is a number never learnt.
qint64 number(const QVariant &value) { return value.isNull() ? -1 : value.toLongLong(); }

UnitRecord recordAt(const QSqlQuery &q)
{
    UnitRecord r;
    // c walks the columns of Columns in order, so every q.value(c++) lines up with one name there;
    // index 5, for example, is module_serial.
    int c = 0;
    r.attemptId = q.value(c++).toString();
    r.station = q.value(c++).toString();
    r.slot = q.value(c++).toString();
    r.port = q.value(c++).toString();
    r.adapterSerial = q.value(c++).toString();
    // A NULL module_serial becomes -1 through number().
    r.moduleSerial = number(q.value(c++));
    r.dateCode = q.value(c++).toString();
    r.customer = q.value(c++).toString();
    // The counters and the checksum are narrowed to int after number(), so a NULL still reads as
    // -1.
    r.counterBefore = int(number(q.value(c++)));
    r.counterAfter = int(number(q.value(c++)));
    r.firmwareBefore = q.value(c++).toString();
    r.firmwareAfter = q.value(c++).toString();
    r.recipeName = q.value(c++).toString();
    r.recipeSha256 = q.value(c++).toString().toLatin1();
    r.firmwareSha256 = q.value(c++).toString().toLatin1();
    r.configSha256 = q.value(c++).toString().toLatin1();
    r.imageChecksum = int(number(q.value(c++)));
    r.operatorName = q.value(c++).toString();
    r.workOrder = q.value(c++).toString();
    r.startMs = q.value(c++).toLongLong();
    // A NULL end_ms reads as 0, not -1 as the other numbers do; c is advanced on the next line
    // because this column is read twice.
    r.endMs = q.value(c).isNull() ? 0 : q.value(c).toLongLong();
    ++c;
    // A text this program does not know stays visible as an error rather than a pass.
    r.outcome = unitOutcomeNamed(q.value(c++).toString()).value_or(UnitOutcome::Error);
    // A NULL failed_step gives no step without looking any name up.
    r.failedStep = q.value(c).isNull() ? std::nullopt : unitStepNamed(q.value(c).toString());
    ++c;
    r.reasonCode = q.value(c++).toString();
    r.reasonText = q.value(c++).toString();
    r.rework = q.value(c++).toInt() != 0;
    return r;
}

// The filter on the attempts, with its value bound by the caller.
QString whereSince(const std::optional<qint64> &sinceMs)
{
    // An attempt counts when its start or its end reaches sinceMs, so run binds the value twice.
    // With sinceMs 1000, an attempt from 900 to 1200 is included; one that started at 900 with a
    // NULL end_ms is not, since a comparison with NULL is never true.
    return sinceMs ? QStringLiteral(" WHERE (a.start_ms >= ? OR a.end_ms >= ?)") : QString();
}

bool run(QSqlQuery &query, const QString &sql, const std::optional<qint64> &sinceMs, QString *error)
{
    if (!query.prepare(sql)) {
        *error = sqlErrorText(query.lastError());
        return false;
    }
    // The two bindings match the two placeholders of whereSince; without sinceMs the SQL has none.
    if (sinceMs) {
        query.addBindValue(*sinceMs);
        query.addBindValue(*sinceMs);
    }
    return execQuery(query, error);
}

bool loadInto(JournalConnection &connection, const std::optional<qint64> &sinceMs, QList<UnitRecord> &records,
              QString *error)
{
    const QString where = whereSince(sinceMs);
    QSqlQuery attempts(connection.database());
    attempts.setForwardOnly(true);
    // Ordering by attempt_id after start_ms keeps attempts that started in the same millisecond in
    // a fixed order.
    if (!run(attempts, QStringLiteral("SELECT %1 FROM attempts a%2 ORDER BY a.start_ms, a.attempt_id").arg(Columns, where),
             sinceMs, error))
        return false;
    // Maps each attempt id to its position in records; attempt_id is the primary key, so each id
    // is inserted once.
    QHash<QString, qsizetype> index;
    while (attempts.next()) {
        records << recordAt(attempts);
        index.insert(records.last().attemptId, records.size() - 1);
    }

    QSqlQuery steps(connection.database());
    steps.setForwardOnly(true);
    // Steps come ordered by attempt and step_index, so each record's steps are appended in their
    // recorded order; the join repeats the since-filter, so only steps of loaded attempts are
    // read.
    if (!run(steps,
             QStringLiteral("SELECT s.attempt_id, s.step, s.outcome, s.start_ms, s.end_ms FROM steps s "
                            "JOIN attempts a ON a.attempt_id = s.attempt_id%1 ORDER BY s.attempt_id, s.step_index")
                 .arg(where),
             sinceMs, error))
        return false;
    while (steps.next()) {
        const std::optional<UnitStep> step = unitStepNamed(steps.value(1).toString());
        const std::optional<StepOutcome> outcome = stepOutcomeNamed(steps.value(2).toString());
        const auto at = index.constFind(steps.value(0).toString());
        // A row whose attempt is not in the index is skipped in the same way.
        if (!step || !outcome || at == index.constEnd())
            continue; // a step name of a newer program; its attempt still reads
        records[*at].steps << StepRecord{*step, *outcome, steps.value(3).toLongLong(), steps.value(4).toLongLong()};
    }

    QSqlQuery checks(connection.database());
    checks.setForwardOnly(true);
    // No ORDER BY: radio_checks is keyed by attempt_id, so an attempt has at most one check.
    if (!run(checks,
             QStringLiteral("SELECT c.attempt_id, c.median_dbm, c.min_dbm, c.max_dbm, c.passed FROM radio_checks c "
                            "JOIN attempts a ON a.attempt_id = c.attempt_id%1")
                 .arg(where),
             sinceMs, error))
        return false;
    while (checks.next()) {
        const auto at = index.constFind(checks.value(0).toString());
        if (at == index.constEnd())
            continue;
        RadioCheckRecord check;
        check.medianDbm = checks.value(1).toInt();
        check.minDbm = checks.value(2).toInt();
        check.maxDbm = checks.value(3).toInt();
        check.passed = checks.value(4).toInt() != 0;
        records[*at].radioCheck = check;
    }

    QSqlQuery readings(connection.database());
    readings.setForwardOnly(true);
    if (!run(readings,
             QStringLiteral("SELECT r.attempt_id, r.rssi_dbm FROM radio_readings r "
                            "JOIN attempts a ON a.attempt_id = r.attempt_id%1 ORDER BY r.attempt_id, r.reading_index")
                 .arg(where),
             sinceMs, error))
        return false;
    while (readings.next()) {
        const auto at = index.constFind(readings.value(0).toString());
        // Readings of an attempt without a loaded check are dropped.
        if (at != index.constEnd() && records[*at].radioCheck)
            records[*at].radioCheck->readingsDbm << readings.value(1).toInt();
    }
    return true;
}

} // namespace

std::optional<QList<UnitRecord>> loadAttempts(JournalConnection &connection, std::optional<qint64> sinceMs,
                                              QString *error)
{
    // One read transaction: the attempts and their steps from the same moment, though a station
    // commits meanwhile.
    if (!connection.beginRead(error))
        return std::nullopt;
    QList<UnitRecord> records;
    const bool loaded = loadInto(connection, sinceMs, records, error);
    QString ignored;
    // The rollback runs on failure too; its own error goes to a separate string, so the first
    // reason stays in error.
    connection.exec(QStringLiteral("ROLLBACK"), &ignored); // it only read
    if (!loaded)
        return std::nullopt;
    return records;
}

std::optional<QList<UnitRecord>> readJournal(const QString &location, std::optional<qint64> sinceMs, QString *error)
{
    const std::optional<JournalLocation> where = parseJournalLocation(location, error);
    if (!where)
        return std::nullopt;
    // Only a file location is checked beforehand, so a missing path or a directory is reported
    // plainly before any open.
    if (!where->isServer()) {
        const QFileInfo file(where->path);
        if (!file.exists()) {
            *error = QStringLiteral("no such file");
            return std::nullopt;
        }
        if (!file.isFile()) {
            *error = QStringLiteral("not a file");
            return std::nullopt;
        }
    }
    JournalConnection connection(*where, JournalConnection::Access::ReadOnly, {});
    if (!connection.open(error)) {
        *error = error->simplified();
        return std::nullopt;
    }
    // An older journal reads as it is: its attempts have the same columns.
    switch (JournalSchema::inspect(connection, error)) {
    // inspect has already written the reason.
    case JournalSchema::Found::Refused:
        return std::nullopt;
    case JournalSchema::Found::Empty:
        *error = where->isServer() ? QStringLiteral("no journal in the database yet (velka-cli journal init makes it)")
                                   : QStringLiteral("not a journal (an empty database)");
        return std::nullopt;
    // An older journal is read without migrating, since the connection is read-only.
    case JournalSchema::Found::Older:
    case JournalSchema::Found::Journal:
        break;
    }
    return loadAttempts(connection, sinceMs, error);
}

} // namespace JournalReading
