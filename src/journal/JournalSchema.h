#pragma once

#include <QString>

class JournalConnection;

// The journal's tables. Plain SQL (INTEGER, BIGINT, TEXT), so the same schema can stand on
// PostgreSQL for a whole line; the version is kept in the table journal_info.
namespace JournalSchema {

inline constexpr int Version = 1;
inline constexpr char FormatName[] = "velka-journal";

enum class Found {
    Journal, // a journal of a version this program reads and writes
    Empty,   // a database without tables: a new journal
    Refused, // not a journal of ours, or a newer one: `error` says which
};

// What the database behind `connection` is.
Found inspect(JournalConnection &connection, QString *error);

// Makes sure `connection` leads to a journal: creates the tables in an empty database (in one
// transaction, so a second station opening the new file at the same time finds them whole).
// False with the reason when the database is no journal of ours or cannot be written.
bool prepare(JournalConnection &connection, QString *error);

} // namespace JournalSchema
