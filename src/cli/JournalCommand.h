#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// velka-cli journal FILE|URL [--since DATE|DATETIME] [--json] [--export csv|jsonl|junit -o OUT]
// velka-cli journal init|migrate FILE|URL [--json]
struct JournalArguments
{
    enum class Action { Report, Init, Migrate };
    enum class Export { None, Csv, JsonLines, Junit };

    Action action = Action::Report;
    QString file; // an SQLite file or a postgresql:// URL, checked as a journal's location
    std::optional<qint64> sinceMs; // UTC milliseconds; --since is read as local time
    bool json = false;
    Export exportFormat = Export::None;
    QString output;
    bool help = false;
    QString error; // a usage error; empty when the arguments are good
};

// The arguments after the word "journal".
JournalArguments parseJournalArguments(const QStringList &arguments);

// "2026-03-07" (midnight) or "2026-03-07T06:00" / "2026-03-07T06:00:30", local time; nothing
// when it is no such date and time.
std::optional<qint64> parseSince(const QString &text);

// Reads the journal (never changes it), prints its yield, writes an export when asked; or, with
// init and migrate, makes a journal in an empty database or brings an older one up to date (an
// administrator's work on a server). The exit code: 0, 2 (usage) or 3 (the journal cannot be
// read or written, is no journal or a newer one; the export cannot be saved).
int runJournalCommand(const QStringList &argumentsAfterTheWordJournal);
