#pragma once

#include "core/station/UnitRecord.h"
#include "journal/JournalLocation.h"
#include "journal/JournalSpool.h"
#include "journal/SqliteJournal.h"

#include <QObject>
#include <QStringList>

#include <memory>

class JournalConnection;
class QThread;
class QTimer;

// The server journal's work on its own thread. A record goes to the server while the server
// answers and the spool is empty; otherwise to the end of the spool, so the order holds. When
// the server is away a timer tries it again: a connection attempt runs on a thread of its own,
// so a server that does not answer holds up no record; once one succeeds, this thread connects,
// takes the station's lock again and sends the spool, one record per turn of its event loop.
class ServerJournalWorker : public QObject
{
    Q_OBJECT
public:
    ServerJournalWorker(const JournalLocation &location, const QString &station, const JournalOpenOptions &options,
                        const QString &spoolPath);
    ~ServerJournalWorker() override;

    // Connects, checks the schema, takes the lock, sends the spool left from before and closes
    // the interrupted attempts. False with the reason in `error`.
    bool open(QStringList *interrupted, QString *error);

    void begin(const UnitRecord &record);
    void complete(const UnitRecord &record);
    // Before the journal closes: sends what the spool holds while the server answers.
    void sendSpoolNow();

signals:
    void begun(const QString &attemptId, bool rework);
    void completed(const QString &attemptId);
    void failed(const QString &attemptId, const QString &reason);
    void statusChanged(const QString &text);

private:
    enum class Sent { Yes, Away, Refused };

    void write(JournalSpool::Kind kind, const UnitRecord &record);
    Sent send(JournalSpool::Kind kind, const UnitRecord &record, bool *rework, QString *error);
    void confirm(JournalSpool::Kind kind, const UnitRecord &record, bool rework);
    bool passedBefore(const UnitRecord &record);
    // Connected: the schema is still one this program writes, and the station's lock is held.
    bool checkJournal(QString *error);
    bool takeLock(QString *error);
    void serverAway(const QString &reason);
    void tryServer();
    void onServerTried(bool answered, const QString &reason);
    void scheduleSend();
    void sendFirst();
    // The spool cannot be sent: the station stops, the records stay in the spool.
    void stuck(const QString &attemptId, const QString &reason);
    void tellStatus();

    JournalLocation m_location;
    QString m_station;
    JournalOpenOptions m_options;
    QString m_spoolPath;
    std::unique_ptr<JournalConnection> m_server;
    std::unique_ptr<JournalSpool> m_spool;
    QTimer *m_retry = nullptr;
    QThread *m_attempt = nullptr; // a connection attempt on its own thread
    int m_lockKey = 0;
    bool m_online = false;
    bool m_sendScheduled = false;
    bool m_sending = false; // the spool is being sent: told once
    bool m_closing = false; // the journal closes: no more attempts at the server
    QString m_awayReason;
    QString m_stuck;
    QString m_status;
};
