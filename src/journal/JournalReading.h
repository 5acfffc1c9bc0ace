#pragma once

#include "core/station/UnitRecord.h"

#include <QList>
#include <QString>

#include <optional>

class JournalConnection;

// The journal read for reports: the attempts that started or ended at or after `sinceMs` (all
// when none is given), in start order, each with its steps and radio check.
namespace JournalReading {

// Opens the journal at `location` (an SQLite file or a postgresql:// URL) read-only: no station
// lock is taken and nothing is closed or written, so a report may run beside the stations.
// Nothing, with the reason in `error`, when the file is missing, the server cannot be reached,
// or the database is no journal of ours or a newer one.
std::optional<QList<UnitRecord>> readJournal(const QString &location, std::optional<qint64> sinceMs, QString *error);

// The same on a connection that is open already (a station's own).
std::optional<QList<UnitRecord>> loadAttempts(JournalConnection &connection, std::optional<qint64> sinceMs,
                                              QString *error);

} // namespace JournalReading
