#pragma once

#include "core/station/UnitRecord.h"
#include "journal/JournalConnection.h"

#include <QString>

#include <optional>

// The records a station wrote while its journal's server was away: a queue in an SQLite file of
// the station's own on the local disk (WAL, synchronous=FULL: a record in it survives a power
// cut), in the order they were written. Each is removed once the server has it; one sent again
// after a crash between the two changes nothing on the server.
class JournalSpool
{
public:
    enum class Kind { Begin, Complete };
    struct Entry
    {
        qint64 sequence = 0;
        Kind kind = Kind::Begin;
        UnitRecord record;
    };

    // `maxPageCount` > 0 limits the file's size, as for a journal.
    JournalSpool(const QString &path, int maxPageCount);

    // Opens the file, making it (and its folder) when missing. False with the reason when it
    // cannot be made, or is no spool of ours.
    bool open(QString *error);
    QString path() const { return m_connection.path(); }

    // Adds a record at the end; it is on the disk when this returns true.
    bool append(Kind kind, const UnitRecord &record, QString *error);
    // The first record; nothing with `error` empty when the spool is empty.
    std::optional<Entry> first(QString *error);
    bool remove(qint64 sequence, QString *error);
    int count() const { return m_count; }
    // Whether a PASS of another attempt than `attemptId` at the module `serial` waits here.
    bool holdsPass(qint64 serial, const QString &attemptId);

    // A record as the spool keeps it, and back (nothing when the text is no record).
    static QByteArray recordText(const UnitRecord &record);
    static std::optional<UnitRecord> recordFrom(const QByteArray &text);

private:
    JournalConnection m_connection;
    int m_maxPageCount;
    int m_count = 0;
};
