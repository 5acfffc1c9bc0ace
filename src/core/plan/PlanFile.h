#pragma once

#include "core/plan/InstallationPlan.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

// The installation file (*.VMA): a head with the format version, the plan's name and comment,
// then one block per station holding that station's configuration file (*.VMC) as it is:
//
//   >>ANLAGE
//   FORMAT=1
//   NAME=Halle 3
//   COMMENT=one line of the comment (the line repeats for each)
//   <<ANLAGE
//   >>STATION=Master
//   >>DATA ... <<COMMENT     the 264 lines of the master's configuration file
//   <<STATION
//   >>STATION=Slave1 ...
//
// UTF-8 text, every line ending in CR LF.
namespace PlanFile {

inline constexpr int FormatVersion = 1;
inline constexpr int NameMaxLength = 200;
inline constexpr qint64 MaxBytes = 1024 * 1024;
inline const QString Start = QStringLiteral(">>ANLAGE");
inline const QString HeadEnd = QStringLiteral("<<ANLAGE");
inline const QString StationStart = QStringLiteral(">>STATION=");
inline const QString StationEnd = QStringLiteral("<<STATION");

// What reading a file's lines gave: the plan, or why none (the 1-based line, 0 for the file as
// a whole, and the reason).
struct ReadResult
{
    std::optional<InstallationPlan> plan;
    int line = 0;
    QString reason;

    // "Zeile 12: Station Slave1 zweimal ..." or the reason alone.
    QString reasonText() const;
};

QStringList build(const InstallationPlan &plan);
QByteArray encode(const QStringList &lines);
// A byte-order mark selects the encoding; without one UTF-8, or 8-bit text where the bytes are
// no UTF-8 (a file edited by an older editor). Lines may end in CR LF, LF or CR.
QStringList decode(const QByteArray &bytes);
// The plan held by a file's lines, whole or not at all.
ReadResult read(const QStringList &lines);
// Whether bytes begin as a plan file does (the first line ">>ANLAGE").
bool looksLikePlan(const QByteArray &bytes);

// Reads the plan file at `path`: a regular file of at most MaxBytes, read whole. Empty, with
// the reason naming the file in `error`, when it cannot be read or is no valid plan.
std::optional<InstallationPlan> load(const QString &path, QString *error);
// Writes the plan to `path` whole or not at all; false with the system's reason in `error`.
bool save(const InstallationPlan &plan, const QString &path, QString *error);

} // namespace PlanFile
