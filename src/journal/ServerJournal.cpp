#include "journal/ServerJournal.h"

#include "journal/ServerJournalWorker.h"
#include "journal/SqliteJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

ServerJournal::~ServerJournal()
{
    if (m_worker) {
        // Behind every write asked for: what the spool holds goes to the server if it answers,
        // then the worker goes on its own thread and the thread ends.
        ServerJournalWorker *worker = m_worker;
        QMetaObject::invokeMethod(worker, [worker] {
            worker->sendSpoolNow();
            delete worker;
            QThread::currentThread()->quit();
        });
    } else {
        m_thread.quit();
    }
    m_thread.wait();
}

void ServerJournal::beginAttempt(const UnitRecord &record)
{
    ServerJournalWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, record] { worker->begin(record); });
}

void ServerJournal::completeAttempt(const UnitRecord &record)
{
    ServerJournalWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, record] { worker->complete(record); });
}

std::unique_ptr<ServerJournal> openServerJournal(const JournalLocation &location, const QString &station,
                                                 const JournalOpenOptions &options, QString *error)
{
    if (station.trimmed().isEmpty()) {
        *error = QStringLiteral("a station needs a name");
        return nullptr;
    }
    std::unique_ptr<ServerJournal> journal(new ServerJournal);
    journal->m_thread.setObjectName(QStringLiteral("journal"));
    journal->m_spoolPath = journalSpoolPath(options.spoolFolder, location, station);
    auto *worker = new ServerJournalWorker(location, station, options, journal->m_spoolPath);
    worker->moveToThread(&journal->m_thread);
    journal->m_worker = worker;
    // Queued to the thread that opens the journal, since the journal lives there.
    QObject::connect(worker, &ServerJournalWorker::begun, journal.get(), &StationJournal::attemptBegun);
    QObject::connect(worker, &ServerJournalWorker::completed, journal.get(), &StationJournal::attemptCompleted);
    QObject::connect(worker, &ServerJournalWorker::failed, journal.get(), &StationJournal::writeFailed);
    QObject::connect(worker, &ServerJournalWorker::statusChanged, journal.get(), &StationJournal::statusChanged);
    journal->m_thread.start();

    bool opened = false;
    QStringList interrupted;
    QString reason;
    QMetaObject::invokeMethod(
        worker, [&] { opened = worker->open(&interrupted, &reason); }, Qt::BlockingQueuedConnection);
    if (!opened) {
        *error = QStringLiteral("%1: %2").arg(location.displayName(), reason);
        return nullptr;
    }
    journal->m_interrupted = interrupted;
    return journal;
}

QString journalSpoolPath(const QString &folder, const JournalLocation &location, const QString &station)
{
    const QString base = folder.isEmpty() ? stationDataFolder() : folder;
    // One spool per station and journal; the hash keeps any name and URL one short file name.
    const QByteArray key = (location.displayName() + QLatin1Char('\n') + station).toUtf8();
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return QDir(base).filePath(QStringLiteral("journal-spool-%1.sqlite").arg(hash));
}
