#pragma once

#include "core/station/UnitRecord.h"
#include "journal/SqliteJournal.h"

#include <QObject>
#include <QStringList>

#include <memory>

class JournalConnection;

// The journal's database work on its own thread: its own connection, opened and used there.
class JournalWorker : public QObject
{
    Q_OBJECT
public:
    JournalWorker(const QString &path, const QString &station, const JournalOpenOptions &options);
    ~JournalWorker() override;

    // The schema, durability, the closing of interrupted attempts and the size limit. False with
    // the reason in `error`.
    bool open(QStringList *interrupted, QString *error);

    void begin(const UnitRecord &record);
    void complete(const UnitRecord &record);

signals:
    void begun(const QString &attemptId, bool rework);
    void completed(const QString &attemptId);
    void failed(const QString &attemptId, const QString &reason);

private:
    QString m_path;
    QString m_station;
    JournalOpenOptions m_options;
    std::unique_ptr<JournalConnection> m_connection;
    QString m_openError; // why every write fails: the connection could not be opened
};
