/*
 * Runs the journal's writes on one connection that this object makes and owns. open() brings the
 * connection up once, then begin() and complete() each write one attempt and answer with a signal
 * that carries the attempt id. When open() fails, the connection is dropped and its reason is
 * kept, so each later write reports that reason through failed() without touching the database.
 */
#include "journal/JournalWorker.h"

#include "journal/JournalConnection.h"
#include "journal/JournalSchema.h"
#include "journal/JournalWrites.h"

#include <QDateTime>

JournalWorker::JournalWorker(const QString &path, const QString &station, const JournalOpenOptions &options)
    : m_path(path)
    , m_station(station)
    , m_options(options)
{
}

JournalWorker::~JournalWorker() = default;

bool JournalWorker::open(QStringList *interrupted, QString *error)
{
    m_connection = std::make_unique<JournalConnection>(m_path, JournalConnection::Access::ReadWrite,
                                                       m_options.busyTimeoutMs);
    // The schema is looked at before the journal mode is set, so a database of another
    // program is refused as it was found.
    bool ok = m_connection->open(error);
    if (ok && JournalSchema::inspect(*m_connection, error) == JournalSchema::Found::Refused)
        ok = false;
    ok = ok && m_connection->makeDurable(error) && JournalSchema::prepare(*m_connection, error)
        && JournalWrites::registerStation(*m_connection, m_station, QDateTime::currentMSecsSinceEpoch(), error);
    if (ok) {
        const std::optional<QStringList> closed = JournalWrites::closeInterruptedAttempts(
            *m_connection, m_station, QDateTime::currentMSecsSinceEpoch(), error);
        ok = closed.has_value();
        if (ok)
            *interrupted = *closed;
    }
    // Only a positive limit is set; 0 or less leaves the database at its own limit.
    if (ok && m_options.maxPageCount > 0)
        ok = m_connection->exec(QStringLiteral("PRAGMA max_page_count=%1").arg(m_options.maxPageCount), error);
    if (!ok) {
        // Kept for every later begin() and complete(). The connection is reset so they never write
        // through one whose setup stopped partway; `interrupted` is left untouched on this path.
        m_openError = *error;
        m_connection.reset();
    }
    return ok;
}

void JournalWorker::begin(const UnitRecord &record)
{
    // Starts from the open error, which is the reason failed() carries when there is no
    // connection; a write that fails can replace it with its own reason.
    QString error = m_openError;
    bool rework = false;
    if (m_connection && JournalWrites::beginAttempt(*m_connection, m_station, record, &rework, &error))
        emit begun(record.attemptId, rework);
    else
        emit failed(record.attemptId, error);
}

void JournalWorker::complete(const UnitRecord &record)
{
    QString error = m_openError;
    if (m_connection && JournalWrites::completeAttempt(*m_connection, m_station, record, &error))
        emit completed(record.attemptId);
    else
        emit failed(record.attemptId, error);
}
