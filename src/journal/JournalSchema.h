#pragma once

#include <QString>

class JournalConnection;

// The journal's tables. Plain SQL (INTEGER, BIGINT, TEXT), so the same schema stands in an
// SQLite file and on a PostgreSQL server; the version is kept in the table journal_info. A
// journal is made at version 1 and brought up version by version, so every new journal takes
// the same steps as an old one that is migrated.
//   1  attempts, steps, radio_checks, radio_readings
//   2  stations: one row per station name, its lock key on a server
namespace JournalSchema {

inline constexpr int Version = 2;
inline constexpr char FormatName[] = "velka-journal";

enum class Found {
    Journal, // a journal of the version this program writes
    Older,   // a journal of an older version, which migrate() brings up to date
    Empty,   // a database without tables: a new journal
    Refused, // not a journal of ours, or a newer one: `error` says which
};

// What the database behind `connection` is; `version` is the journal's schema version.
Found inspect(JournalConnection &connection, QString *error, int *version = nullptr);

// Makes the tables in an empty database at `version`, in one transaction (older versions only
// for tests of a migration). False with the reason when the database is not empty or cannot be
// written.
bool create(JournalConnection &connection, QString *error, int version = Version);

// Brings a journal of an older version up to date, in one transaction: nothing changes unless
// every step succeeded. A journal that is up to date already stays as it is.
bool migrate(JournalConnection &connection, QString *error);

// A station's own file: makes sure `connection` leads to a journal of this version, creating it
// in an empty database and migrating an older one. False with the reason when the database is no
// journal of ours or cannot be written.
bool prepare(JournalConnection &connection, QString *error);

} // namespace JournalSchema
