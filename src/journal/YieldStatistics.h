#pragma once

#include "core/station/UnitRecord.h"

#include <QList>
#include <QString>

#include <optional>

// The period a report covers: from `sinceMs` (else the first attempt's start) to `nowMs` (else,
// without a start given, the last attempt's end): a report of a past shift is not thinned out by
// the hours since it ended.
struct YieldPeriod
{
    std::optional<qint64> sinceMs;
    qint64 nowMs = 0;
};

// Attempts that did not pass, counted by the step that failed and the reason.
struct FailureCount
{
    QString step; // unitStepName(); empty when no step failed (an interrupted attempt)
    QString reasonCode;
    QString reasonText; // of the latest attempt with this step and code
    int count = 0;
    friend bool operator==(const FailureCount &, const FailureCount &) = default;
};

struct SlotCount
{
    QString slot;
    int units = 0;
    int pass = 0;
    int fail = 0;
    int errors = 0; // ERROR and ABORTED
    friend bool operator==(const SlotCount &, const SlotCount &) = default;
};

// A station of a line: its attempts and the yield of the modules it tried (a module that went
// from one station to another counts at each).
struct StationCount
{
    QString station;
    int units = 0;
    int pass = 0;
    int fail = 0;
    int errors = 0; // ERROR and ABORTED
    int modules = 0;
    double firstPassYield = 0;
    double finalYield = 0;
    friend bool operator==(const StationCount &, const StationCount &) = default;
};

// The yield of a station (or a line) over a period.
struct YieldStatistics
{
    qint64 periodStartMs = 0;
    qint64 periodEndMs = 0;
    int units = 0; // attempts
    int pass = 0;
    int fail = 0;
    int error = 0;
    int aborted = 0;
    int running = 0;
    // Modules by serial number; a module without one (0, or never read) counts each of its
    // attempts as a module of its own. Attempts still running are left out.
    int modules = 0;
    int firstPassModules = 0; // whose first attempt passed
    int finalPassModules = 0; // whose last attempt passed
    double firstPassYield = 0; // 0..1 of the modules; 0 without any
    double finalYield = 0;
    QList<FailureCount> failures; // most frequent first
    QList<SlotCount> slotCounts;      // in the slots' order by name
    QList<StationCount> stationCounts; // in the stations' order by name
    double unitsPerHour = 0;      // attempts ended in the period per hour of it
    double meanUnitSeconds = 0;   // end minus start of the ended attempts, on average
};

YieldStatistics yieldStatistics(const QList<UnitRecord> &records, const YieldPeriod &period);
