#pragma once

#include "journal/ThreadedJournal.h"

#include <QString>
#include <QStringList>

#include <memory>

class JournalWorker;
extern template class ThreadedJournal<JournalWorker>;
class QLockFile;

struct JournalOpenOptions
{
    // The most pages the database may grow to, 0: no limit. A journal that reaches it fails
    // its writes as a full disk does ("database or disk is full").
    int maxPageCount = 0;
    // How long a write waits for another station's transaction on the same file.
    int busyTimeoutMs = 5000;
    // A server: how long a connection attempt may take (libpq's connect_timeout, at least 2 s),
    // and how often the station tries again while the server is away.
    int connectTimeoutS = 5;
    int reconnectIntervalMs = 2000;
    // A server: the folder of the station's spool; empty: the program's data folder.
    QString spoolFolder;
};

// A station's journal in an SQLite file. The database work runs on a thread of its own, so a
// slow commit never holds up the station; the signals arrive on the thread that opened it, in
// the order of the calls. Destroying it waits for the writes already asked for.
class SqliteJournal final : public ThreadedJournal<JournalWorker>
{
    Q_OBJECT
public:
    ~SqliteJournal() override;

    QString path() const { return m_path; }
    QString station() const { return m_station; }

private:
    friend std::unique_ptr<SqliteJournal> openSqliteJournal(const QString &, const QString &,
                                                            const JournalOpenOptions &, QString *);
    SqliteJournal(const QString &path, const QString &station);

    QString m_path;
    QString m_station;
    std::unique_ptr<QLockFile> m_lock;
};

// Opens (or creates, with its folder) the journal at `path` for `station` before the station
// touches a port: checks it is a journal of ours and not a newer one, makes its commits durable,
// takes the station's lock (refused while another live process runs the same station on this
// journal; the lock of a dead one is taken over) and closes the station's attempts left
// running. Nothing, with the reason in `error`, when it cannot.
std::unique_ptr<SqliteJournal> openSqliteJournal(const QString &path, const QString &station,
                                                 const JournalOpenOptions &options, QString *error);

// The lock file of `station` on the journal at `journalPath`, beside it.
QString stationLockPath(const QString &journalPath, const QString &station);

// The journal a station writes to, named as the user gives it: the path of an SQLite file, or a
// postgresql:// URL of a server that the stations of a line share (see ServerJournal). Nothing,
// with the reason in `error`, when it cannot be used; the station must not start then.
std::unique_ptr<StationJournal> openStationJournal(const QString &location, const QString &station,
                                                   const JournalOpenOptions &options, QString *error);

// Where a station keeps its journal unless told otherwise: journal.sqlite in the stations' data
// folder, on a local disk (SQLite's WAL needs shared memory, which network shares do not give).
QString defaultJournalPath();

// The stations' data folder on this PC, the same for velka-cli and velka-station:
// ~/.local/share/velka.
QString stationDataFolder();
