#pragma once

#include <QString>

#include <optional>

// Where a journal is, as the user names it: the path of an SQLite file (a single station), or a
// database on a PostgreSQL server that the stations of a line share, written as libpq writes it:
// postgresql://[user@]host[:port]/database (also postgres://). A server on a Unix socket has the
// socket's folder percent-encoded as its host (postgresql://%2Fvar%2Frun%2Fpostgresql/velka).
struct JournalLocation
{
    enum class Kind { SqliteFile, Server };

    Kind kind = Kind::SqliteFile;
    QString path;     // the SQLite file
    QString host;     // a name, an address or a socket's folder (it begins with /); empty: libpq's default
    int port = -1;    // -1: libpq's default (PGPORT, else 5432)
    QString database;
    QString user;     // empty: libpq's default (PGUSER, else the login name)

    bool isServer() const { return kind == Kind::Server; }
    // How messages name it: the path, or the URL. It never holds a password: a URL with one is
    // refused.
    QString displayName() const;
    friend bool operator==(const JournalLocation &, const JournalLocation &) = default;
};

// Reads a location. A text that begins with a scheme ("name://") is a URL, which must be a
// postgresql:// one; anything else is the path of an SQLite file. Nothing, with the reason in
// `error`, for a URL we do not take: one that carries a password (a command line is seen by
// every user of the PC; the message says where the password goes), parameters, no database,
// a bad port or percent-encoding.
std::optional<JournalLocation> parseJournalLocation(const QString &text, QString *error);
