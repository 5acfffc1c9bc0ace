#pragma once

#include "journal/ThreadedJournal.h"
#include "journal/JournalLocation.h"
#include "journal/SqliteJournal.h"

#include <QString>
#include <QStringList>

#include <memory>

class ServerJournalWorker;
extern template class ThreadedJournal<ServerJournalWorker>;

// A station's journal on a PostgreSQL server that the stations of a line share. As with the
// SQLite journal, the database work runs on a thread of its own and the answers come as signals
// on the thread that opened it, in the order of the calls. While the server is away, records
// go to the station's spool, count as written, and are sent in their order once it is back
// (statusChanged() tells the operator); a unit is refused only when neither the server nor the
// spool can be written. The station holds an advisory lock of its own on the server for as
// long as it runs, taken again after every reconnection.
class ServerJournal final : public ThreadedJournal<ServerJournalWorker>
{
    Q_OBJECT
public:
    ~ServerJournal() override;
    QString spoolPath() const { return m_spoolPath; }

private:
    friend std::unique_ptr<ServerJournal> openServerJournal(const JournalLocation &, const QString &,
                                                            const JournalOpenOptions &, QString *);
    ServerJournal() = default;

    QString m_spoolPath;
};

// Connects to the journal on the server for `station` before the station touches a port: checks
// the journal's schema (none: an administrator runs velka-cli journal init; an older one:
// velka-cli journal migrate; a newer one: a newer velka), takes the station's lock (refused while
// another process runs a station of that name on the journal), sends what the station's spool
// still holds and closes the station's attempts left running. Nothing, with the reason in
// `error`, when it cannot: also when the server cannot be reached.
std::unique_ptr<ServerJournal> openServerJournal(const JournalLocation &location, const QString &station,
                                                 const JournalOpenOptions &options, QString *error);

// The spool file of `station` on the journal at `location`, in `folder` (empty: the program's
// data folder).
QString journalSpoolPath(const QString &folder, const JournalLocation &location, const QString &station);
