#pragma once

#include "core/station/Recipe.h"
#include "core/station/SlotPorts.h"
#include "core/station/StationSlot.h"
#include "core/station/UnitRecord.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <deque>
#include <memory>
#include <vector>

class Clock;
class StationJournal;

// The totals a station shows while it runs: units passed and failed, the first-pass yield (of
// the distinct modules, those whose first unit passed; -1 before the first) and the units
// ended in the last hour.
struct StationTotals
{
    int passed = 0;
    int failed = 0; // FAIL, ERROR and ABORTED
    double firstPassYield = -1;
    int unitsLastHour = 0;
    bool operator==(const StationTotals &) const = default;
};

// Counts the totals from the units as they end. Modules without a serial number count each
// unit as a module of its own.
class TotalsCounter
{
public:
    void add(const UnitRecord &record);
    StationTotals totals(qint64 nowUtcMs) const;

private:
    int m_passed = 0;
    int m_failed = 0;
    int m_modules = 0;
    int m_firstPassed = 0;
    QHash<qint64, bool> m_seen; // serial number -> its first unit passed
    mutable std::deque<qint64> m_endTimes; // of the last hour
};

// A production station: one slot per fixture, all in this process, each on its own module
// session, recording every unit in the journal. Stop: no new unit starts, running ones finish;
// abort: running ones end as ABORTED. It finishes once every slot has stopped and every
// record is confirmed.
class Station : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        QString station;
        QString operatorName;
        QString workOrder;
        bool manualStart = false;
        int units = 0; // ends after this many units; 0: until stopped
    };

    Station(const LoadedRecipe &recipe, StationJournal &journal, const Setup &setup, const Clock &clock,
            QObject *parent = nullptr);
    ~Station() override;

    void addSlot(SlotLine line);
    // A slot on the port as the user names it (COMn, a device path, usb:SERIAL).
    void addSlot(const SlotPort &slot);
    void start();
    // Enter at the terminal, the start button: every slot whose module waits for it starts.
    void startWaitingSlots();
    void stop();
    void abort();

    // Recorded with every unit that begins from now on.
    void setOperatorName(const QString &name);
    void setWorkOrder(const QString &order);
    // The recipe requires a work order and none is set: no unit starts.
    bool waitsForWorkOrder() const;

    bool isStopping() const { return m_stopping; }
    bool isFinished() const { return m_finished; }
    // The journal could not be written: why; empty while it works.
    const QString &journalError() const { return m_journalError; }
    // Every unit of this run passed (and there was no journal failure).
    bool allPassed() const { return m_journalError.isEmpty() && m_totals.totals(0).failed == 0; }
    StationTotals totals() const;
    const std::vector<std::unique_ptr<StationSlot>> &stationSlots() const { return m_slots; }
    const LoadedRecipe &recipe() const { return m_recipe; }
    const Setup &setup() const { return m_setup; }
    StationJournal &journal() const { return m_journal; }

signals:
    void slotChanged(int index);
    void unitBegun(int index, const UnitRecord &record);
    void unitEnded(int index, const UnitRecord &record);
    void notice(int index, const QString &text);
    // The operator or the work order changed, or a required work order is missing or given.
    void setupChanged();
    void journalFailed(const QString &reason);
    void finished();

private:
    void onWriteFailed(const QString &attemptId, const QString &reason);
    void checkFinished();

    const LoadedRecipe &m_recipe;
    StationJournal &m_journal;
    Setup m_setup;
    const Clock &m_clock;
    std::vector<std::unique_ptr<StationSlot>> m_slots;
    TotalsCounter m_totals;
    int m_unitsClaimed = 0;
    bool m_stopping = false;
    bool m_aborting = false;
    bool m_finished = false;
    QString m_journalError;
};
