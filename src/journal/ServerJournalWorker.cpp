/*
 * Writes a station's unit records to a shared server journal from the journal's worker thread, and
 * keeps them in a local spool while the server does not answer. open() connects, checks the
 * schema, registers the station to get its lock key, takes the advisory lock, opens the spool,
 * sends what it still holds and closes interrupted attempts; the retry timer is made only after
 * all of that succeeds. A record goes straight to the server only while online with an empty
 * spool, and otherwise joins the end of the spool, so order holds. serverAway(), tryServer() and
 * onServerTried() form the reconnection loop, with each probe on its own thread, and
 * scheduleSend() and sendFirst() empty the spool one record per event-loop turn. A non-empty
 * m_stuck halts all sending, and tellStatus() reports each change of state.
 */
#include "journal/ServerJournalWorker.h"

#include "journal/JournalConnection.h"
#include "journal/JournalSchema.h"
#include "journal/JournalWrites.h"

#include <QDateTime>
#include <QThread>
#include <QTimer>

namespace {

// Phrase used by every status line, in the singular only for exactly one: 3 gives "3 records wait
// in the spool".
QString waiting(int count)
{
    return count == 1 ? QStringLiteral("1 record waits in the spool")
                      : QStringLiteral("%1 records wait in the spool").arg(count);
}

// The first line of libpq's message ("FATAL:  terminating connection due to administrator
// command"): the operator's line has no room for its hints.
QString firstLine(const QString &text)
{
    // Blank lines are skipped, so a message that opens with a newline still yields its first real
    // line; simplified() also folds the double space after "FATAL:".
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            return line.simplified();
    }
    // Reached only when every line is blank; empty text gives an empty string.
    return text.simplified();
}

} // namespace

ServerJournalWorker::ServerJournalWorker(const JournalLocation &location, const QString &station,
                                         const JournalOpenOptions &options, const QString &spoolPath)
    : m_location(location)
    , m_station(station)
    , m_options(options)
    , m_spoolPath(spoolPath)
{
}

ServerJournalWorker::~ServerJournalWorker()
{
    // The attempt reports to this object: it must end first (within connect_timeout).
    if (m_attempt) {
        m_attempt->wait();
        // The thread from QThread::create has no parent, so it is deleted by hand, as in
        // onServerTried().
        delete m_attempt;
    }
}

bool ServerJournalWorker::open(QStringList *interrupted, QString *error)
{
    // Read-write, with the station's busy and connect timeouts; this one connection lasts the
    // worker's whole life and is reopened after each absence.
    m_server = std::make_unique<JournalConnection>(
        m_location, JournalConnection::Access::ReadWrite,
        JournalConnection::Options{m_options.busyTimeoutMs, m_options.connectTimeoutS});
    // The driver's message is flattened to one line and prefixed, so the caller sees that the
    // server itself could not be reached.
    if (!m_server->open(error)) {
        *error = QStringLiteral("the journal's server cannot be reached: %1").arg(error->simplified());
        return false;
    }
    int version = 0;
    // Only Found::Journal goes on; on Refused, inspect() has already put its own reason in
    // `error`.
    switch (JournalSchema::inspect(*m_server, error, &version)) {
    case JournalSchema::Found::Refused:
        return false;
    case JournalSchema::Found::Empty:
        *error = QStringLiteral("the database holds no journal yet: an administrator makes it with "
                                "velka-cli journal init %1")
                     .arg(m_location.displayName());
        return false;
    case JournalSchema::Found::Older:
        *error = QStringLiteral("the journal has schema version %1 and this program writes version %2: an "
                                "administrator brings it up to date with velka-cli journal migrate %3")
                     .arg(version)
                     .arg(JournalSchema::Version)
                     .arg(m_location.displayName());
        return false;
    case JournalSchema::Found::Journal:
        break;
    }
    // The number the server gives the station becomes the second key of its advisory lock, so
    // registration has to come before locking.
    const std::optional<int> key =
        JournalWrites::registerStation(*m_server, m_station, QDateTime::currentMSecsSinceEpoch(), error);
    if (!key)
        return false;
    m_lockKey = *key;
    // The spool is the station's: only the holder of its lock may open it.
    if (!takeLock(error))
        return false;
    // Opened only once the lock is held, with the same page limit as the options give.
    m_spool = std::make_unique<JournalSpool>(m_spoolPath, m_options.maxPageCount);
    if (!m_spool->open(error)) {
        *error = QStringLiteral("the spool %1: %2").arg(m_spoolPath, *error);
        return false;
    }
    // What the station wrote while the server was away, before it last stopped, goes first.
    while (m_spool->count() > 0) {
        const std::optional<JournalSpool::Entry> entry = m_spool->first(error);
        bool rework = false;
        if (!entry || send(entry->kind, entry->record, &rework, error) != Sent::Yes
            || !m_spool->remove(entry->sequence, error)) {
            *error = QStringLiteral("the records waiting in the spool %1 cannot be sent: %2").arg(m_spoolPath, *error);
            return false;
        }
    }
    // Runs after the spool is sent, so begins that were still waiting there are on the server when
    // the station's running attempts are closed.
    const std::optional<QStringList> closed = JournalWrites::closeInterruptedAttempts(
        *m_server, m_station, QDateTime::currentMSecsSinceEpoch(), error);
    if (!closed)
        return false;
    *interrupted = *closed;
    // Online only once every step above has succeeded; the timer is started only by serverAway().
    m_online = true;
    m_retry = new QTimer(this);
    m_retry->setInterval(m_options.reconnectIntervalMs);
    connect(m_retry, &QTimer::timeout, this, &ServerJournalWorker::tryServer);
    return true;
}

bool ServerJournalWorker::takeLock(QString *error)
{
    // With two integer keys, pg_try_advisory_lock answers at once instead of waiting; the class
    // and the station's key name its lock, which the session holds until its connection ends.
    const QVariant taken = m_server->value(
        QStringLiteral("SELECT pg_try_advisory_lock(%1, %2)").arg(AdvisoryLockClass).arg(m_lockKey), error);
    // An invalid value means the query failed, and value() has left its reason in `error`.
    if (!taken.isValid())
        return false;
    if (!taken.toBool()) {
        *error = QStringLiteral("the station \"%1\" runs on this journal already (another process holds its lock on "
                                "the server): give each station a name of its own with --station")
                     .arg(m_station);
        return false;
    }
    return true;
}

void ServerJournalWorker::begin(const UnitRecord &record) { write(JournalSpool::Kind::Begin, record); }

void ServerJournalWorker::complete(const UnitRecord &record) { write(JournalSpool::Kind::Complete, record); }

void ServerJournalWorker::write(JournalSpool::Kind kind, const UnitRecord &record)
{
    // A write before a successful open is refused for that record alone.
    if (!m_spool) {
        emit failed(record.attemptId, QStringLiteral("the journal was never opened"));
        return;
    }
    QString error;
    bool rework = false;
    // A record is sent directly only with an empty spool: sent ahead of spooled records, it would
    // reach the server out of order.
    if (m_online && m_spool->count() == 0) {
        switch (send(kind, record, &rework, &error)) {
        case Sent::Yes:
            confirm(kind, record, rework);
            return;
        case Sent::Refused:
            emit failed(record.attemptId, error);
            return;
        case Sent::Away:
            // Falls through to the spool below, so the record is kept rather than lost.
            serverAway(error);
            break;
        }
    }
    // Judged before it joins the spool, as the server judges it: from the attempts before it.
    rework = kind == JournalSpool::Kind::Begin && passedBefore(record);
    QString spoolError;
    if (!m_spool->append(kind, record, &spoolError)) {
        // m_online still true means the record was queued behind others, not that the server is
        // away; the message names the cause.
        const QString server = m_online ? QStringLiteral("the records before it wait in the spool")
                                        : QStringLiteral("the journal's server is away (%1)").arg(m_awayReason);
        emit failed(record.attemptId, QStringLiteral("%1, and the spool %2 cannot be written: %3")
                                          .arg(server, m_spoolPath, spoolError));
        return;
    }
    // A spooled record is confirmed at once, as if written; a later refusal by the server is
    // reported through stuck(), not per record.
    confirm(kind, record, rework);
    tellStatus();
    scheduleSend();
}

ServerJournalWorker::Sent ServerJournalWorker::send(JournalSpool::Kind kind, const UnitRecord &record, bool *rework,
                                                    QString *error)
{
    // Only beginAttempt fills `rework`; for a complete it stays as the caller set it.
    const bool written = kind == JournalSpool::Kind::Begin
        ? JournalWrites::beginAttempt(*m_server, m_station, record, rework, error)
        : JournalWrites::completeAttempt(*m_server, m_station, record, error);
    if (written)
        return Sent::Yes;
    // A server that still answers refused the record; one that does not has gone away.
    return m_server->answers() ? Sent::Refused : Sent::Away;
}

void ServerJournalWorker::confirm(JournalSpool::Kind kind, const UnitRecord &record, bool rework)
{
    if (kind == JournalSpool::Kind::Begin)
        emit begun(record.attemptId, rework);
    else
        emit completed(record.attemptId);
}

bool ServerJournalWorker::passedBefore(const UnitRecord &record)
{
    // The spool is checked first, since passes still waiting there are not on the server yet.
    if (m_spool->holdsPass(record.moduleSerial, record.attemptId))
        return true;
    if (!m_online)
        return false; // the server's part is judged again when the record reaches it
    QString ignored;
    // A query that fails counts as no earlier pass, and its reason is dropped.
    return JournalWrites::passedBefore(*m_server, record.moduleSerial, record.attemptId, &ignored).value_or(false);
}

void ServerJournalWorker::serverAway(const QString &reason)
{
    m_online = false;
    m_awayReason = firstLine(reason);
    m_server->close(); // its session and lock are gone with the connection
    // The timer keeps trying every reconnectIntervalMs until onServerTried() stops it or stuck()
    // does.
    m_retry->start();
    // At once as well: a server that restarted is back before the timer's first turn.
    if (!m_closing)
        tryServer();
}

void ServerJournalWorker::tryServer()
{
    // At most one attempt runs at a time, and none while online, closing or stuck.
    if (m_attempt || m_online || m_closing || !m_stuck.isEmpty())
        return;
    // Copied so the attempt thread reads only its own values and touches the worker only through
    // the queued call.
    const JournalLocation location = m_location;
    const JournalConnection::Options options{m_options.busyTimeoutMs, m_options.connectTimeoutS};
    m_attempt = QThread::create([this, location, options] {
        // A separate read-only connection that only probes whether the server answers; it closes
        // when the lambda ends, and the worker's own connection is opened afterwards on its
        // thread.
        JournalConnection attempt(location, JournalConnection::Access::ReadOnly, options);
        QString reason;
        const bool answered = attempt.open(&reason);
        // Queued, so onServerTried runs on the worker's thread, where m_server and m_spool live.
        QMetaObject::invokeMethod(this, [this, answered, reason] { onServerTried(answered, reason); },
                                  Qt::QueuedConnection);
    });
    m_attempt->setObjectName(QStringLiteral("journal server attempt"));
    m_attempt->start();
}

void ServerJournalWorker::onServerTried(bool answered, const QString &reason)
{
    // The queued call can arrive before the lambda has returned; wait() makes sure the thread has
    // finished before it is deleted.
    m_attempt->wait();
    delete m_attempt;
    m_attempt = nullptr;
    // Online or stuck meanwhile: this probe's answer no longer matters.
    if (m_online || !m_stuck.isEmpty())
        return;
    QString error = reason;
    // A probe that answers is not enough, since the worker's own connection must open too; either
    // failure only updates the reason and the status.
    if (!answered || !m_server->open(&error)) {
        m_awayReason = firstLine(error);
        tellStatus();
        return; // the timer tries again
    }
    // A changed schema or a lock held elsewhere leaves the station stuck, which stops the timer,
    // so no more attempts follow.
    if (!checkJournal(&error)) {
        m_server->close();
        stuck(QString(), error);
        return;
    }
    m_online = true;
    m_awayReason.clear();
    m_retry->stop();
    tellStatus();
    scheduleSend();
}

bool ServerJournalWorker::checkJournal(QString *error)
{
    switch (JournalSchema::inspect(*m_server, error)) {
    case JournalSchema::Found::Journal:
        break;
    case JournalSchema::Found::Refused:
        return false;
    case JournalSchema::Found::Older:
    // An empty or older schema is not the journal that open() checked, so the worker does not
    // write to it.
    case JournalSchema::Found::Empty:
        *error = QStringLiteral("the journal on the server was replaced by one of another version");
        return false;
    }
    // Taken again on every reconnection, since the lock ended with the old session.
    return takeLock(error);
}

void ServerJournalWorker::scheduleSend()
{
    if (m_sendScheduled || !m_online || !m_stuck.isEmpty() || m_spool->count() == 0)
        return;
    // The flag keeps at most one sendFirst() queued, however many writes call this.
    m_sendScheduled = true;
    // One record per turn: the records the slots write meanwhile are not held up.
    QMetaObject::invokeMethod(this, &ServerJournalWorker::sendFirst, Qt::QueuedConnection);
}

void ServerJournalWorker::sendFirst()
{
    // Cleared first, so the scheduleSend() below can queue the next turn.
    m_sendScheduled = false;
    if (!m_online || !m_stuck.isEmpty())
        return;
    QString error;
    const std::optional<JournalSpool::Entry> entry = m_spool->first(&error);
    // No entry and no error means the spool is already empty; an error reading it stops the
    // station.
    if (!entry) {
        if (!error.isEmpty())
            stuck(QString(), error);
        return;
    }
    bool rework = false;
    switch (send(entry->kind, entry->record, &rework, &error)) {
    case Sent::Yes:
        // A crash before the removal sends it once more, which changes nothing on the server.
        if (!m_spool->remove(entry->sequence, &error)) {
            stuck(entry->record.attemptId, QStringLiteral("the spool %1 cannot be written: %2").arg(m_spoolPath, error));
            return;
        }
        tellStatus();
        scheduleSend();
        return;
    case Sent::Away:
        // serverAway() only starts the retries; tellStatus() then reports how many records wait.
        serverAway(error);
        tellStatus();
        return;
    case Sent::Refused:
        stuck(entry->record.attemptId,
              QStringLiteral("the journal's server refused a record of the spool %1: %2").arg(m_spoolPath, error));
        return;
    }
}

void ServerJournalWorker::sendSpoolNow()
{
    // Set first, so a serverAway() during this loop starts no new attempt.
    m_closing = true;
    while (m_online && m_stuck.isEmpty() && m_spool && m_spool->count() > 0) {
        m_sendScheduled = false;
        const int before = m_spool->count();
        sendFirst();
        // A turn that removed nothing, because the server went away, refused the record or the
        // spool could not be written, ends the loop so it cannot spin.
        if (m_spool->count() == before)
            return;
    }
}

void ServerJournalWorker::stuck(const QString &attemptId, const QString &reason)
{
    // A non-empty m_stuck blocks tryServer, onServerTried, scheduleSend and sendFirst from here
    // on.
    m_stuck = reason;
    m_retry->stop();
    tellStatus();
    // attemptId is empty when no single record is to blame, as when the schema changed.
    emit failed(attemptId, reason);
}

void ServerJournalWorker::tellStatus()
{
    const int count = m_spool->count();
    QString status;
    // While the server is away every record that joins the spool is told; once it is back,
    // only that it is, and then that all is sent.
    bool sending = false;
    if (!m_stuck.isEmpty()) {
        status = QStringLiteral("%1; %2").arg(m_stuck, waiting(count));
    } else if (!m_online) {
        status = QStringLiteral("the journal's server is out of reach (%1): %2").arg(m_awayReason, waiting(count));
    } else if (count > 0) {
        sending = true;
        status = QStringLiteral("the journal's server is back: %1 to be sent").arg(waiting(count));
    }
    // While sending, a falling count is not told again: "back: 3 to be sent" is emitted once, the
    // drops to 2 and 1 emit nothing, and the empty status at 0 emits once more.
    if (status != m_status && !(sending && m_sending)) {
        m_status = status;
        emit statusChanged(status);
    }
    m_sending = sending;
}
