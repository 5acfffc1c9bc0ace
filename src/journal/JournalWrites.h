#pragma once

#include "core/station/UnitRecord.h"

#include <QString>
#include <QStringList>

#include <optional>

class JournalConnection;

// The journal's writes, each in one transaction: a write that fails leaves the journal as it
// was before it, never half a record. `station` is the station the journal was opened for; it
// is written in place of the record's own, so the station lock covers every row it writes.
namespace JournalWrites {

// Whether another attempt than `attemptId` at the module with serial `serial` has passed; 0 and
// -1 name no module and never count. Nothing when the journal cannot be read.
std::optional<bool> passedBefore(JournalConnection &connection, qint64 serial, const QString &attemptId,
                                 QString *error);

// Inserts `record` as RUNNING. `rework` tells whether another attempt at the module's serial
// number (above 0) passed before. A record that is there already (sent again) stays as it is.
bool beginAttempt(JournalConnection &connection, const QString &station, const UnitRecord &record, bool *rework,
                  QString *error);

// Completes a RUNNING attempt of `station`: its outcome and the values learnt, its steps and
// its radio check. A serial number learnt only now still marks a rework. An attempt completed
// already stays as it is: a completion sent again changes nothing.
bool completeAttempt(JournalConnection &connection, const QString &station, const UnitRecord &record,
                     QString *error);

// Enters `station` in the table of stations (or notes its start) and gives its number there,
// which on a server names its lock; nothing when the write failed.
std::optional<int> registerStation(JournalConnection &connection, const QString &station, qint64 nowMs,
                                   QString *error);

// Closes the attempts of `station` still RUNNING (their process died) as ABORTED, reason
// "interrupted", ending at `nowMs`. Their ids; nothing when the write failed.
std::optional<QStringList> closeInterruptedAttempts(JournalConnection &connection, const QString &station,
                                                    qint64 nowMs, QString *error);

inline constexpr char InterruptedCode[] = "interrupted";
inline constexpr char InterruptedText[] = "the station stopped while the unit ran; its record was never completed";

} // namespace JournalWrites
