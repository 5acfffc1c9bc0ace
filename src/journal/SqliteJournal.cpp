/*
 * Opens a station's journal in an SQLite file after taking a per-station lock file beside it, and
 * sends a journal location either here or to the server journal. The lock is taken before the
 * worker starts and is owned by the journal object for its lifetime. The same file also derives
 * the lock file's name, the shared data folder and the default journal path.
 */
#include "journal/SqliteJournal.h"

#include "journal/JournalWorker.h"
#include "journal/ServerJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QUrl>

// The template's members are instantiated here, to match the extern declaration in the header.
template class ThreadedJournal<JournalWorker>;

namespace {

// The station's lock, or why it cannot be had.
std::unique_ptr<QLockFile> lockStation(const QString &journalPath, const QString &station, QString *error)
{
    auto lock = std::make_unique<QLockFile>(stationLockPath(journalPath, station));
    // Stale only when its process is gone: a station runs for days on one lock.
    lock->setStaleLockTime(0);
    // A timeout of 0 makes tryLock return at once instead of waiting for the holder.
    if (lock->tryLock(0))
        return lock;
    switch (lock->error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString program;
        // The holder's pid, host and program are read from the lock file for the message.
        lock->getLockInfo(&pid, &host, &program);
        *error = QStringLiteral("the station \"%1\" runs on this journal already (%2, process %3 on %4)")
                     .arg(station, program.isEmpty() ? QStringLiteral("a program") : program)
                     .arg(pid)
                     .arg(host);
        break;
    }
    case QLockFile::PermissionError:
        *error = QStringLiteral("the station's lock file %1 cannot be made (no permission)").arg(lock->fileName());
        break;
    default:
        *error = QStringLiteral("the station's lock file %1 cannot be made").arg(lock->fileName());
        break;
    }
    return nullptr;
}

} // namespace

SqliteJournal::SqliteJournal(const QString &path, const QString &station)
    : m_path(path)
    , m_station(station)
{
}

SqliteJournal::~SqliteJournal() = default;

std::unique_ptr<SqliteJournal> openSqliteJournal(const QString &path, const QString &station,
                                                 const JournalOpenOptions &options, QString *error)
{
    // A name made only of whitespace counts as no name.
    if (station.trimmed().isEmpty()) {
        *error = QStringLiteral("a station needs a name");
        return nullptr;
    }
    const QFileInfo file(path);
    if (file.exists() && !file.isFile()) {
        *error = QStringLiteral("%1 is not a file").arg(path);
        return nullptr;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(file.absolutePath())) {
        *error = QStringLiteral("the folder %1 cannot be made").arg(file.absolutePath());
        return nullptr;
    }
    // The lock comes before the database is touched, so a second process with the same station
    // gets the lock's message and never opens the file.
    std::unique_ptr<QLockFile> lock = lockStation(path, station, error);
    if (!lock)
        return nullptr;

    std::unique_ptr<SqliteJournal> journal(new SqliteJournal(path, station));
    // Handed over before the worker starts, so when the start fails, destroying the journal
    // releases the lock.
    journal->m_lock = std::move(lock);
    QString reason;
    // startWorker blocks until the worker's open() has run on the journal's thread.
    if (!journal->startWorker(new JournalWorker(path, station, options), &reason)) {
        *error = QStringLiteral("%1: %2").arg(path, reason);
        return nullptr;
    }
    return journal;
}

std::unique_ptr<StationJournal> openStationJournal(const QString &location, const QString &station,
                                                   const JournalOpenOptions &options, QString *error)
{
    const std::optional<JournalLocation> where = parseJournalLocation(location, error);
    if (!where)
        return nullptr;
    if (where->isServer())
        return openServerJournal(*where, station, options, error);
    return openSqliteJournal(where->path, station, options, error);
}

QString stationLockPath(const QString &journalPath, const QString &station)
{
    // Percent-encoded, so any station name makes one plain file name.
    return QStringLiteral("%1.station-%2.lock")
        .arg(journalPath, QString::fromLatin1(QUrl::toPercentEncoding(station)));
}

QString stationDataFolder()
{
    // velka-cli station and velka-station run the same stations: one folder for both, so either
    // finds the journal and the spool the other left.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("velka"));
}

QString defaultJournalPath()
{
    return QDir(stationDataFolder()).filePath(QStringLiteral("journal.sqlite"));
}
