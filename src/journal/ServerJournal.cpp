/*
 * Opens a journal kept on a server, run by a ServerJournalWorker under ThreadedJournal, together
 * with a spool file on the local disk, and derives that file's path. The spool path is fixed
 * before the worker is made and handed to it. On destruction the worker is asked to send the spool
 * before it ends.
 */
#include "journal/ServerJournal.h"

#include "journal/ServerJournalWorker.h"
#include "journal/SqliteJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

// Instantiates the shared threaded journal code for this worker type here.
template class ThreadedJournal<ServerJournalWorker>;

ServerJournal::~ServerJournal()
{
    // What the spool holds goes to the server if it answers, before the worker ends.
    endWorker([](ServerJournalWorker *worker) { worker->sendSpoolNow(); });
}

std::unique_ptr<ServerJournal> openServerJournal(const JournalLocation &location, const QString &station,
                                                 const JournalOpenOptions &options, QString *error)
{
    if (station.trimmed().isEmpty()) {
        *error = QStringLiteral("a station needs a name");
        return nullptr;
    }
    std::unique_ptr<ServerJournal> journal(new ServerJournal);
    // Set before the worker is made, since the worker is built with this path.
    journal->m_spoolPath = journalSpoolPath(options.spoolFolder, location, station);
    auto *worker = new ServerJournalWorker(location, station, options, journal->m_spoolPath);
    QObject::connect(worker, &ServerJournalWorker::statusChanged, journal.get(), &StationJournal::statusChanged);
    QString reason;
    if (!journal->startWorker(worker, &reason)) {
        *error = QStringLiteral("%1: %2").arg(location.displayName(), reason);
        return nullptr;
    }
    return journal;
}

QString journalSpoolPath(const QString &folder, const JournalLocation &location, const QString &station)
{
    const QString base = folder.isEmpty() ? stationDataFolder() : folder;
    // One spool per station and journal; the hash keeps any name and URL one short file name.
    const QByteArray key = (location.displayName() + QLatin1Char('\n') + station).toUtf8();
    // The first 16 hex digits of the SHA-256 name the file. A different display name or station
    // gives a different file, while the same pair always finds the same spool again.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return QDir(base).filePath(QStringLiteral("journal-spool-%1.sqlite").arg(hash));
}
