/*
 * Carries out each journal write as one SQL transaction on a JournalConnection: a WriteTransaction
 * is begun, queries run through execQuery, and a step that fails returns before the commit. An
 * attempt is written twice: beginAttempt inserts it as RUNNING with the values known at its start,
 * and completeAttempt later updates that row and adds its steps and radio check. Both writes bind
 * the learnt values through one helper and ask passedBefore whether the module passed in another
 * attempt, to set the rework flag. At opening, registerStation enters the station, and
 * closeInterruptedAttempts aborts the station's attempts left RUNNING.
 */
#include "journal/JournalWrites.h"

#include "journal/JournalConnection.h"

#include <QDateTime>
#include <QSqlQuery>

namespace JournalWrites {
namespace {

// -1 (not learnt) is NULL in the journal.
QVariant known(qint64 value)
{
    // A LongLong QVariant without a value binds as NULL, so any negative number, not only -1, is
    // stored as NULL: -1 gives NULL, while 0 stays 0.
    return value < 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(value);
}

// An empty text is '' in the journal: Qt binds a null QString as NULL, which NOT NULL refuses.
QVariant text(const QString &value)
{
    // Only a null QString is replaced; an empty one that is not null already binds as ''.
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

QVariant stepName(const std::optional<UnitStep> &step)
{
    // With no failed step a null string is bound, so failed_step stays NULL for an attempt that
    // failed at no step.
    return step ? QVariant(unitStepName(*step)) : QVariant(QMetaType(QMetaType::QString));
}

// The values a unit learns as it runs, bound in this order by both writes.
void bindLearntValues(QSqlQuery &query, const UnitRecord &r)
{
    query.addBindValue(text(r.slot));
    query.addBindValue(text(r.port));
    query.addBindValue(text(r.adapterSerial));
    query.addBindValue(known(r.moduleSerial));
    query.addBindValue(text(r.dateCode));
    query.addBindValue(text(r.customer));
    query.addBindValue(known(r.counterBefore));
    query.addBindValue(known(r.counterAfter));
    query.addBindValue(text(r.firmwareBefore));
    query.addBindValue(text(r.firmwareAfter));
    query.addBindValue(text(r.recipeName));
    // Each digest byte becomes one Latin-1 character; an empty digest ends up as '' either way
    // through text().
    query.addBindValue(text(QString::fromLatin1(r.recipeSha256)));
    query.addBindValue(text(QString::fromLatin1(r.firmwareSha256)));
    query.addBindValue(text(QString::fromLatin1(r.configSha256)));
    query.addBindValue(known(r.imageChecksum));
    query.addBindValue(text(r.operatorName));
    query.addBindValue(text(r.workOrder));
}

bool insertSteps(JournalConnection &connection, const UnitRecord &r, QString *error)
{
    QSqlQuery query(connection.database());
    // Prepared once and run once per step; the step's position in the record becomes step_index,
    // counting from 0. With no steps nothing is inserted and the result is true.
    query.prepare(QStringLiteral("INSERT INTO steps (attempt_id, step_index, step, outcome, start_ms, end_ms) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < r.steps.size(); ++i) {
        const StepRecord &step = r.steps[i];
        query.addBindValue(r.attemptId);
        query.addBindValue(i);
        query.addBindValue(unitStepName(step.step));
        query.addBindValue(stepOutcomeName(step.outcome));
        query.addBindValue(step.startMs);
        query.addBindValue(step.endMs);
        // The first row that fails stops the loop, and the caller then returns before its commit.
        if (!execQuery(query, error))
            return false;
    }
    return true;
}

bool insertRadioCheck(JournalConnection &connection, const UnitRecord &r, QString *error)
{
    // An attempt without a radio check writes nothing here and still succeeds.
    if (!r.radioCheck)
        return true;
    const RadioCheckRecord &check = *r.radioCheck;
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("INSERT INTO radio_checks (attempt_id, median_dbm, min_dbm, max_dbm, passed) "
                                 "VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(r.attemptId);
    query.addBindValue(check.medianDbm);
    query.addBindValue(check.minDbm);
    query.addBindValue(check.maxDbm);
    query.addBindValue(check.passed ? 1 : 0);
    if (!execQuery(query, error))
        return false;
    // The readings go to their own table, each with its index so their order can be read back.
    QSqlQuery reading(connection.database());
    reading.prepare(QStringLiteral("INSERT INTO radio_readings (attempt_id, reading_index, rssi_dbm) "
                                   "VALUES (?, ?, ?)"));
    for (int i = 0; i < check.readingsDbm.size(); ++i) {
        reading.addBindValue(r.attemptId);
        reading.addBindValue(i);
        reading.addBindValue(check.readingsDbm[i]);
        if (!execQuery(reading, error))
            return false;
    }
    return true;
}

} // namespace

std::optional<bool> passedBefore(JournalConnection &connection, qint64 serial, const QString &attemptId,
                                 QString *error)
{
    // A serial of 0 or below names no module and is answered false without a query, so an attempt
    // whose serial is unknown is never a rework.
    if (serial <= 0)
        return false;
    QSqlQuery query(connection.database());
    // The attempt's own row never counts, even when that row has passed already.
    query.prepare(QStringLiteral("SELECT count(*) FROM attempts WHERE module_serial = ? AND outcome = ? "
                                 "AND attempt_id <> ?"));
    query.addBindValue(serial);
    query.addBindValue(unitOutcomeName(UnitOutcome::Pass));
    query.addBindValue(attemptId);
    if (!execQuery(query, error))
        return std::nullopt;
    // A count above 0 is true; a query that yields no row also reads as false.
    return query.next() && query.value(0).toInt() > 0;
}

bool beginAttempt(JournalConnection &connection, const QString &station, const UnitRecord &record, bool *rework,
                  QString *error)
{
    // Checked before the transaction, so an attempt without an id never opens one.
    if (record.attemptId.isEmpty()) {
        *error = QStringLiteral("an attempt needs an id");
        return false;
    }
    WriteTransaction transaction(connection);
    if (!transaction.begin(error))
        return false;
    // Asked inside the transaction, so the rework answer and the insert see the same journal.
    const std::optional<bool> passed = passedBefore(connection, record.moduleSerial, record.attemptId, error);
    if (!passed)
        return false;

    QSqlQuery insert(connection.database());
    // A record sent again (from a station's spool, after an answer that was lost) changes nothing.
    insert.prepare(QStringLiteral(
        "INSERT INTO attempts (attempt_id, station, slot, port, adapter_serial, module_serial, date_code, "
        "customer, counter_before, counter_after, firmware_before, firmware_after, recipe_name, recipe_sha256, "
        "firmware_sha256, config_sha256, image_checksum, operator_name, work_order, start_ms, end_ms, outcome, "
        "failed_step, reason_code, reason_text, rework) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, NULL, '', '', ?) "
        "ON CONFLICT (attempt_id) DO NOTHING"));
    // Bound in column order: the id, the station, the 17 learnt values and start_ms fill the first
    // 20 places, then come outcome and rework. end_ms, failed_step and the reasons are fixed in
    // the SQL until completion.
    insert.addBindValue(record.attemptId);
    insert.addBindValue(station);
    bindLearntValues(insert, record);
    insert.addBindValue(record.startMs);
    insert.addBindValue(unitOutcomeName(UnitOutcome::Running));
    insert.addBindValue(*passed ? 1 : 0);
    if (!execQuery(insert, error) || !transaction.commit(error))
        return false;
    *rework = *passed;
    return true;
}

bool completeAttempt(JournalConnection &connection, const QString &station, const UnitRecord &record,
                     QString *error)
{
    // RUNNING marks a row as unfinished, so a completion with it would leave the attempt looking
    // open and later be closed as interrupted.
    if (record.outcome == UnitOutcome::Running) {
        *error = QStringLiteral("attempt %1 cannot be completed as RUNNING").arg(record.attemptId);
        return false;
    }
    WriteTransaction transaction(connection);
    if (!transaction.begin(error))
        return false;

    QSqlQuery current(connection.database());
    // The station is part of the lookup, so an attempt begun by another station reads here as
    // never begun.
    current.prepare(QStringLiteral("SELECT outcome, rework FROM attempts WHERE attempt_id = ? AND station = ?"));
    current.addBindValue(record.attemptId);
    current.addBindValue(station);
    if (!execQuery(current, error))
        return false;
    if (!current.next()) {
        *error = QStringLiteral("attempt %1 of station %2 was never begun").arg(record.attemptId, station);
        return false;
    }
    // Completed already: this is the same completion sent again, and the first one stands.
    if (current.value(0).toString() != unitOutcomeName(UnitOutcome::Running))
        return true;
    // Read before finish() releases this query's result, which must happen before passedBefore
    // runs its own query.
    const bool reworkBefore = current.value(1).toInt() != 0;
    current.finish();
    // Asked again because the serial may have been learnt only now. The flag is the earlier answer
    // OR this one, so once set it never turns back off.
    const std::optional<bool> passed = passedBefore(connection, record.moduleSerial, record.attemptId, error);
    if (!passed)
        return false;

    QSqlQuery update(connection.database());
    update.prepare(QStringLiteral(
        "UPDATE attempts SET slot = ?, port = ?, adapter_serial = ?, module_serial = ?, date_code = ?, "
        "customer = ?, counter_before = ?, counter_after = ?, firmware_before = ?, firmware_after = ?, "
        "recipe_name = ?, recipe_sha256 = ?, firmware_sha256 = ?, config_sha256 = ?, image_checksum = ?, "
        "operator_name = ?, work_order = ?, end_ms = ?, outcome = ?, failed_step = ?, reason_code = ?, "
        "reason_text = ?, rework = ? WHERE attempt_id = ?"));
    bindLearntValues(update, record);
    // A completed record keeps an end; 0 would read back as still running.
    update.addBindValue(record.endMs > 0 ? record.endMs : QDateTime::currentMSecsSinceEpoch());
    update.addBindValue(unitOutcomeName(record.outcome));
    update.addBindValue(stepName(record.failedStep));
    update.addBindValue(text(record.reasonCode));
    update.addBindValue(text(record.reasonText));
    update.addBindValue(reworkBefore || *passed ? 1 : 0);
    // The WHERE matches the id alone; the station was checked by the select above, in the same
    // transaction.
    update.addBindValue(record.attemptId);
    // Steps and radio rows are inserted only on this first completion; a completion sent again
    // returned above, so they are never doubled.
    return execQuery(update, error) && insertSteps(connection, record, error)
        && insertRadioCheck(connection, record, error) && transaction.commit(error);
}

std::optional<int> registerStation(JournalConnection &connection, const QString &station, qint64 nowMs,
                                   QString *error)
{
    WriteTransaction transaction(connection);
    // If this or any later step fails, nothing is returned; the station's number counts only once
    // the commit succeeds.
    if (!transaction.begin(error) || !connection.lockForChanges(error))
        return std::nullopt;
    QSqlQuery known(connection.database());
    known.prepare(QStringLiteral("SELECT lock_key FROM stations WHERE station = ?"));
    known.addBindValue(station);
    if (!execQuery(known, error))
        return std::nullopt;
    QSqlQuery write(connection.database());
    int key = 0;
    if (known.next()) {
        // A station already entered keeps its number; only its last start changes.
        key = known.value(0).toInt();
        known.finish();
        write.prepare(QStringLiteral("UPDATE stations SET last_start_ms = ? WHERE station = ?"));
        write.addBindValue(nowMs);
        write.addBindValue(station);
    } else {
        known.finish();
        // The next number: the lock above keeps another station from taking it meanwhile.
        const QVariant last = connection.value(QStringLiteral("SELECT coalesce(max(lock_key), 0) FROM stations"), error);
        if (!last.isValid())
            return std::nullopt;
        // Numbers count up from 1: with no stations coalesce gives 0, so the first station gets 1,
        // and after keys 1 and 3 the next is 4.
        key = last.toInt() + 1;
        write.prepare(QStringLiteral("INSERT INTO stations (station, lock_key, first_start_ms, last_start_ms) "
                                     "VALUES (?, ?, ?, ?)"));
        write.addBindValue(station);
        write.addBindValue(key);
        write.addBindValue(nowMs);
        write.addBindValue(nowMs);
    }
    if (!execQuery(write, error) || !transaction.commit(error))
        return std::nullopt;
    return key;
}

std::optional<QStringList> closeInterruptedAttempts(JournalConnection &connection, const QString &station,
                                                    qint64 nowMs, QString *error)
{
    WriteTransaction transaction(connection);
    if (!transaction.begin(error))
        return std::nullopt;
    const QString running = unitOutcomeName(UnitOutcome::Running);
    QSqlQuery select(connection.database());
    // Ordered by start time, so the ids come back in the order the attempts began.
    select.prepare(QStringLiteral("SELECT attempt_id FROM attempts WHERE station = ? AND outcome = ? ORDER BY start_ms"));
    select.addBindValue(station);
    select.addBindValue(running);
    if (!execQuery(select, error))
        return std::nullopt;
    QStringList ids;
    while (select.next())
        ids << select.value(0).toString();
    select.finish();
    // With nothing running the update is skipped, and the function returns before the commit,
    // having changed nothing.
    if (ids.isEmpty())
        return ids;

    QSqlQuery update(connection.database());
    update.prepare(QStringLiteral("UPDATE attempts SET outcome = ?, end_ms = ?, reason_code = ?, reason_text = ? "
                                  "WHERE station = ? AND outcome = ?"));
    update.addBindValue(unitOutcomeName(UnitOutcome::Aborted));
    update.addBindValue(nowMs);
    update.addBindValue(QLatin1String(InterruptedCode));
    update.addBindValue(QLatin1String(InterruptedText));
    update.addBindValue(station);
    update.addBindValue(running);
    if (!execQuery(update, error) || !transaction.commit(error))
        return std::nullopt;
    return ids;
}

} // namespace JournalWrites
