/*
 * Keeps a local SQLite queue of unit records stored as JSON, read back in the order they were
 * appended. open makes the folder and file, creates the tables in a database that has none, checks
 * the format row, counts the rows and can cap the file size; the other methods need it to have
 * succeeded. append adds a row, first returns the oldest and remove deletes one by sequence, so a
 * consumer drains the queue with first then remove. m_count follows these changes, so holdsPass
 * skips its query on an empty queue. recordText and recordFrom turn a UnitRecord into the compact
 * JSON kept in the record column and back.
 */
#include "journal/JournalSpool.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// It must match the format value spelt out in CreateStatements.
const QString FormatName = QStringLiteral("velka-journal-spool");

// AUTOINCREMENT keeps SQLite from reusing a deleted sequence, so ORDER BY sequence in first
// follows append order.
const QStringList CreateStatements = {
    QStringLiteral("CREATE TABLE spool_info (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
    QStringLiteral("INSERT INTO spool_info (key, value) VALUES ('format', 'velka-journal-spool'), ('version', '1')"),
    QStringLiteral("CREATE TABLE spool ("
                   "sequence INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "kind TEXT NOT NULL, "
                   "attempt_id TEXT NOT NULL, "
                   "module_serial INTEGER NOT NULL, "
                   "outcome TEXT NOT NULL, "
                   "record TEXT NOT NULL)"),
};

QString kindName(JournalSpool::Kind kind)
{
    // Any kind other than Begin is named "complete"; first maps the text back the same way,
    // reading any other text as Complete.
    return kind == JournalSpool::Kind::Begin ? QStringLiteral("begin") : QStringLiteral("complete");
}

} // namespace

// Nothing is opened here; open must succeed before the other methods are used.
JournalSpool::JournalSpool(const QString &path, int maxPageCount)
    : m_connection(path, JournalConnection::Access::ReadWrite)
    , m_maxPageCount(maxPageCount)
{
}

bool JournalSpool::open(QString *error)
{
    const QFileInfo file(m_connection.location().path);
    // mkpath succeeds on a folder that exists already.
    if (!QDir().mkpath(file.absolutePath())) {
        *error = QStringLiteral("the folder %1 cannot be made").arg(file.absolutePath());
        return false;
    }
    if (!m_connection.open(error) || !m_connection.makeDurable(error))
        return false;
    const std::optional<int> tables = m_connection.tableCount(error);
    if (!tables)
        return false;
    // Only a database with no tables at all is set up; a file holding other tables falls through
    // to the format check and is refused there.
    if (*tables == 0) {
        WriteTransaction transaction(m_connection);
        if (!transaction.begin(error))
            return false;
        for (const QString &statement : CreateStatements) {
            if (!m_connection.exec(statement, error))
                return false;
        }
        if (!transaction.commit(error))
            return false;
    }
    QString format;
    const QVariant found = m_connection.value(QStringLiteral("SELECT value FROM spool_info WHERE key = 'format'"), &format);
    // A database without spool_info, or with another format, reads as no spool.
    if (found.toString() != FormatName) {
        *error = QStringLiteral("%1 is no spool of velka's").arg(path());
        return false;
    }
    const QVariant count = m_connection.value(QStringLiteral("SELECT count(*) FROM spool"), error);
    if (!count.isValid())
        return false;
    m_count = count.toInt();
    // A maxPageCount of zero or less leaves the size uncapped; once the file reaches the cap,
    // SQLite refuses further inserts and append returns false with the reason.
    return m_maxPageCount <= 0
        || m_connection.exec(QStringLiteral("PRAGMA max_page_count=%1").arg(m_maxPageCount), error);
}

bool JournalSpool::append(Kind kind, const UnitRecord &record, QString *error)
{
    QSqlQuery insert(m_connection.database());
    insert.prepare(QStringLiteral("INSERT INTO spool (kind, attempt_id, module_serial, outcome, record) "
                                  "VALUES (?, ?, ?, ?, ?)"));
    insert.addBindValue(kindName(kind));
    insert.addBindValue(record.attemptId);
    // The serial, outcome and attempt id are kept in their own columns as well as in the JSON, so
    // holdsPass can query them without parsing records.
    insert.addBindValue(record.moduleSerial);
    insert.addBindValue(unitOutcomeName(record.outcome));
    insert.addBindValue(QString::fromUtf8(recordText(record)));
    if (!execQuery(insert, error))
        return false;
    ++m_count;
    return true;
}

std::optional<JournalSpool::Entry> JournalSpool::first(QString *error)
{
    // Cleared so that a caller can tell an empty spool (nothing, with an empty error) from a
    // failure (nothing, with a reason).
    error->clear();
    QSqlQuery query(m_connection.database());
    if (!query.exec(QStringLiteral("SELECT sequence, kind, record FROM spool ORDER BY sequence LIMIT 1"))) {
        *error = sqlErrorText(query.lastError());
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    Entry entry;
    entry.sequence = query.value(0).toLongLong();
    entry.kind = query.value(1).toString() == kindName(Kind::Begin) ? Kind::Begin : Kind::Complete;
    const std::optional<UnitRecord> record = recordFrom(query.value(2).toString().toUtf8());
    // The unreadable row is not removed, so every later call reports the same sequence until it is
    // removed.
    if (!record) {
        *error = QStringLiteral("record %1 of the spool %2 cannot be read").arg(entry.sequence).arg(path());
        return std::nullopt;
    }
    entry.record = *record;
    return entry;
}

bool JournalSpool::remove(qint64 sequence, QString *error)
{
    QSqlQuery remove(m_connection.database());
    remove.prepare(QStringLiteral("DELETE FROM spool WHERE sequence = ?"));
    remove.addBindValue(sequence);
    if (!execQuery(remove, error))
        return false;
    // A sequence that matches no row affects nothing and leaves m_count as it was.
    m_count -= remove.numRowsAffected();
    return true;
}

bool JournalSpool::holdsPass(qint64 serial, const QString &attemptId)
{
    // Also rules out -1, the serial of a module that was never read.
    if (serial <= 0 || m_count == 0)
        return false;
    QSqlQuery query(m_connection.database());
    // Counts completed Pass rows of the same module from other attempts; the attempt's own row is
    // excluded by its id.
    query.prepare(QStringLiteral("SELECT count(*) FROM spool WHERE kind = 'complete' AND module_serial = ? "
                                 "AND outcome = ? AND attempt_id <> ?"));
    query.addBindValue(serial);
    query.addBindValue(unitOutcomeName(UnitOutcome::Pass));
    query.addBindValue(attemptId);
    QString ignored; // a spool that cannot be read has no say on a rework
    return execQuery(query, &ignored) && query.next() && query.value(0).toInt() > 0;
}

// failedStep is written as JSON null when absent, and the radioCheck key appears only when the
// record has a check, which recordFrom tests with contains.
QByteArray JournalSpool::recordText(const UnitRecord &r)
{
    QJsonArray steps;
    for (const StepRecord &step : r.steps)
        steps.append(QJsonObject{{QStringLiteral("step"), unitStepName(step.step)},
                                 {QStringLiteral("outcome"), stepOutcomeName(step.outcome)},
                                 {QStringLiteral("startMs"), step.startMs},
                                 {QStringLiteral("endMs"), step.endMs}});
    QJsonObject o{
        {QStringLiteral("attemptId"), r.attemptId},
        {QStringLiteral("station"), r.station},
        {QStringLiteral("slot"), r.slot},
        {QStringLiteral("port"), r.port},
        {QStringLiteral("adapterSerial"), r.adapterSerial},
        {QStringLiteral("moduleSerial"), r.moduleSerial},
        {QStringLiteral("dateCode"), r.dateCode},
        {QStringLiteral("customer"), r.customer},
        {QStringLiteral("counterBefore"), r.counterBefore},
        {QStringLiteral("counterAfter"), r.counterAfter},
        {QStringLiteral("firmwareBefore"), r.firmwareBefore},
        {QStringLiteral("firmwareAfter"), r.firmwareAfter},
        {QStringLiteral("recipeName"), r.recipeName},
        {QStringLiteral("recipeSha256"), QString::fromLatin1(r.recipeSha256)},
        {QStringLiteral("firmwareSha256"), QString::fromLatin1(r.firmwareSha256)},
        {QStringLiteral("configSha256"), QString::fromLatin1(r.configSha256)},
        {QStringLiteral("imageChecksum"), r.imageChecksum},
        {QStringLiteral("operatorName"), r.operatorName},
        {QStringLiteral("workOrder"), r.workOrder},
        {QStringLiteral("startMs"), r.startMs},
        {QStringLiteral("endMs"), r.endMs},
        {QStringLiteral("outcome"), unitOutcomeName(r.outcome)},
        {QStringLiteral("failedStep"), r.failedStep ? QJsonValue(unitStepName(*r.failedStep)) : QJsonValue()},
        {QStringLiteral("reasonCode"), r.reasonCode},
        {QStringLiteral("reasonText"), r.reasonText},
        {QStringLiteral("steps"), steps},
        {QStringLiteral("rework"), r.rework},
    };
    if (r.radioCheck) {
        QJsonArray readings;
        for (const int dbm : r.radioCheck->readingsDbm)
            readings.append(dbm);
        o.insert(QStringLiteral("radioCheck"), QJsonObject{{QStringLiteral("readingsDbm"), readings},
                                                           {QStringLiteral("medianDbm"), r.radioCheck->medianDbm},
                                                           {QStringLiteral("minDbm"), r.radioCheck->minDbm},
                                                           {QStringLiteral("maxDbm"), r.radioCheck->maxDbm},
                                                           {QStringLiteral("passed"), r.radioCheck->passed}});
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<UnitRecord> JournalSpool::recordFrom(const QByteArray &text)
{
    QJsonParseError parseError;
    const QJsonObject o = QJsonDocument::fromJson(text, &parseError).object();
    const std::optional<UnitOutcome> outcome = unitOutcomeNamed(o[u"outcome"].toString());
    // A record needs valid JSON, an outcome this program knows and a non-empty attemptId; after a
    // parse error the object is empty, so the outcome lookup fails too.
    if (parseError.error != QJsonParseError::NoError || !outcome || o[u"attemptId"].toString().isEmpty())
        return std::nullopt;
    UnitRecord r;
    r.attemptId = o[u"attemptId"].toString();
    r.station = o[u"station"].toString();
    r.slot = o[u"slot"].toString();
    r.port = o[u"port"].toString();
    r.adapterSerial = o[u"adapterSerial"].toString();
    // Missing numbers default to -1, the value number() gives a NULL when the journal is read, so
    // a round trip keeps an unknown serial at -1.
    r.moduleSerial = o[u"moduleSerial"].toInteger(-1);
    r.dateCode = o[u"dateCode"].toString();
    r.customer = o[u"customer"].toString();
    r.counterBefore = o[u"counterBefore"].toInt(-1);
    r.counterAfter = o[u"counterAfter"].toInt(-1);
    r.firmwareBefore = o[u"firmwareBefore"].toString();
    r.firmwareAfter = o[u"firmwareAfter"].toString();
    r.recipeName = o[u"recipeName"].toString();
    r.recipeSha256 = o[u"recipeSha256"].toString().toLatin1();
    r.firmwareSha256 = o[u"firmwareSha256"].toString().toLatin1();
    r.configSha256 = o[u"configSha256"].toString().toLatin1();
    r.imageChecksum = o[u"imageChecksum"].toInt(-1);
    r.operatorName = o[u"operatorName"].toString();
    r.workOrder = o[u"workOrder"].toString();
    // Missing times read as 0.
    r.startMs = o[u"startMs"].toInteger();
    r.endMs = o[u"endMs"].toInteger();
    r.outcome = *outcome;
    r.failedStep = unitStepNamed(o[u"failedStep"].toString());
    r.reasonCode = o[u"reasonCode"].toString();
    r.reasonText = o[u"reasonText"].toString();
    for (const QJsonValue &value : o[u"steps"].toArray()) {
        const std::optional<UnitStep> step = unitStepNamed(value[u"step"].toString());
        const std::optional<StepOutcome> stepOutcome = stepOutcomeNamed(value[u"outcome"].toString());
        // An unknown step name rejects the whole record, while the journal reader skips only that
        // step.
        if (!step || !stepOutcome)
            return std::nullopt;
        r.steps << StepRecord{*step, *stepOutcome, value[u"startMs"].toInteger(), value[u"endMs"].toInteger()};
    }
    // Only a record that had a check gets one back; without the key, radioCheck stays empty.
    if (o.contains(u"radioCheck")) {
        const QJsonObject c = o[u"radioCheck"].toObject();
        RadioCheckRecord check;
        for (const QJsonValue &dbm : c[u"readingsDbm"].toArray())
            check.readingsDbm << dbm.toInt();
        check.medianDbm = c[u"medianDbm"].toInt();
        check.minDbm = c[u"minDbm"].toInt();
        check.maxDbm = c[u"maxDbm"].toInt();
        check.passed = c[u"passed"].toBool();
        r.radioCheck = check;
    }
    r.rework = o[u"rework"].toBool();
    return r;
}
