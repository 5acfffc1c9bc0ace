#pragma once

#include "core/station/SlotSteps.h"
#include "core/station/UnitRecord.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class Station;
struct SlotView;
struct StationTotals;

// What velka-cli station shows while it runs. On a terminal: one line per slot and the totals,
// redrawn in place, with the units' results and the notices scrolling above them. Into a pipe
// or a file: one line per event. With --json: one JSON object per event on standard output.
class StationDisplay : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Terminal, Lines, Json };

    StationDisplay(Station &station, Mode mode, std::FILE *out = stdout, QObject *parent = nullptr);

    // The station is about to start: what it runs, where it records, what the journal closed.
    void started(const QString &journalPath, const QStringList &interruptedAttempts);
    // Something the station's front end says (stopping, aborting).
    void say(const QString &text);
    void finished(int exitCode);

    // The texts of one slot's line and of the totals, as the terminal shows them.
    static QString slotLine(const SlotView &view, bool manualStart);
    static QString totalsLine(const StationTotals &totals);
    static QString unitLine(const QString &slot, const UnitRecord &record);

private:
    void onSlotChanged(int index);
    void onUnitBegun(int index, const UnitRecord &record);
    void onUnitEnded(int index, const UnitRecord &record);
    void onNotice(int index, const QString &text);
    void onJournalFailed(const QString &reason);
    void onJournalStatus(const QString &text);

    // A line above the live block (terminal) or a line of its own (lines).
    void log(const QString &line);
    void redraw();
    void emitJson(const QString &event, QJsonObject values);
    QJsonObject totalsObject() const;

    Station &m_station;
    Mode m_mode;
    std::FILE *m_out;
    int m_linesDrawn = 0;
    // What was told of each slot last, so a line is printed only when it changes.
    struct Told
    {
        std::optional<SlotSteps::State> state;
        std::optional<UnitStep> step;
    };
    QList<Told> m_told;
};
