/*
 * Computes yield statistics from a list of unit records: counts by outcome, first-pass and final
 * yield per module, failures ranked by count, and counts per slot and per station, plus throughput
 * over a period. yieldStatistics() sorts pointers to the records by start time once and hands that
 * order to the helpers that depend on it (modules, failures, stations), while plain counts read
 * the records as given. Each helper fills its own fields of the one YieldStatistics.
 */
#include "journal/YieldStatistics.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace {

// "Slot 2" before "Slot 10", whatever the locale: runs of digits compare by their value. (The
// collator's numeric mode does nothing in the C locale a station service may run in.)
bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // For "Slot 2" and "Slot 10", the strings match up to the digits, then the runs "2" and
        // "10" compare by length, 1 < 2, so the result is true.
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros aside, the longer run is the larger number.
            const QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            qsizetype zx = 0, zy = 0;
            // `zx + 1 < size` keeps at least one digit, so "000" becomes "0"; "007" and "7"
            // compare equal, and the loop moves past both runs.
            while (zx + 1 < x.size() && x[zx] == u'0')
                ++zx;
            while (zy + 1 < y.size() && y[zy] == u'0')
                ++zy;
            const QStringView vx = x.mid(zx), vy = y.mid(zy);
            if (vx.size() != vy.size())
                return vx.size() < vy.size();
            if (const int c = vx.compare(vy); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        // Other characters compare by UTF-16 code unit, so case matters: "B" comes before "a".
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // When one string runs out, the one with less left is smaller; equal leftovers give false, as
    // a strict ordering requires. "Slot" comes before "Slot 1".
    return a.size() - i < b.size() - j;
}

bool ended(const UnitRecord &r) { return r.outcome != UnitOutcome::Running; }

// The module an attempt was made at: its serial number, or the attempt alone.
QString moduleKey(const UnitRecord &r)
{
    // A record without a serial gets its own key from its attempt id, so such records never merge
    // into one module.
    return r.moduleSerial > 0 ? QString::number(r.moduleSerial) : QStringLiteral("attempt:") + r.attemptId;
}

void countOutcomes(const QList<UnitRecord> &records, YieldStatistics &s)
{
    for (const UnitRecord &r : records) {
        ++s.units;
        switch (r.outcome) {
        case UnitOutcome::Running: ++s.running; break;
        case UnitOutcome::Pass: ++s.pass; break;
        case UnitOutcome::Fail: ++s.fail; break;
        case UnitOutcome::Error: ++s.error; break;
        case UnitOutcome::Aborted: ++s.aborted; break;
        }
    }
}

// `sorted`: the records in start order.
void countModules(const QList<const UnitRecord *> &sorted, YieldStatistics &s)
{
    // In start order, the first insert is the module's earliest ended attempt, and each later one
    // replaces the last; running attempts are skipped, so an unfinished retry never becomes the
    // final outcome.
    QHash<QString, std::pair<const UnitRecord *, const UnitRecord *>> modules; // first, last
    for (const UnitRecord *r : sorted) {
        if (!ended(*r))
            continue;
        auto it = modules.find(moduleKey(*r));
        if (it == modules.end())
            modules.insert(moduleKey(*r), {r, r});
        else
            it->second = r;
    }
    s.modules = int(modules.size());
    for (const auto &[first, last] : std::as_const(modules)) {
        // A module that failed and then passed counts only as a final pass: with 4 modules, 3
        // first passes and 4 final passes give 0.75 and 1.0.
        s.firstPassModules += first->outcome == UnitOutcome::Pass;
        s.finalPassModules += last->outcome == UnitOutcome::Pass;
    }
    // With no ended module, both yields keep their default values.
    if (s.modules > 0) {
        s.firstPassYield = double(s.firstPassModules) / s.modules;
        s.finalYield = double(s.finalPassModules) / s.modules;
    }
}

void countFailures(const QList<const UnitRecord *> &sorted, YieldStatistics &s)
{
    // A list searched linearly keeps first-occurrence order, which the stable sort below relies on
    // for ties.
    QList<FailureCount> failures;
    for (const UnitRecord *r : sorted) {
        if (!ended(*r) || r->outcome == UnitOutcome::Pass)
            continue;
        // Failures without a failed step are grouped under an empty step name.
        const QString step = r->failedStep ? unitStepName(*r->failedStep) : QString();
        auto it = std::find_if(failures.begin(), failures.end(), [&](const FailureCount &f) {
            return f.step == step && f.reasonCode == r->reasonCode;
        });
        if (it == failures.end())
            failures << FailureCount{step, r->reasonCode, r->reasonText, 1};
        else {
            ++it->count;
            // The text kept is the latest one for that step and code.
            it->reasonText = r->reasonText;
        }
    }
    // Equal counts keep the order in which they first happened.
    std::stable_sort(failures.begin(), failures.end(),
                     [](const FailureCount &a, const FailureCount &b) { return a.count > b.count; });
    s.failures = failures;
}

void countSlots(const QList<UnitRecord> &records, YieldStatistics &s)
{
    QMap<QString, SlotCount> bySlot;
    for (const UnitRecord &r : records) {
        // operator[] makes the slot's entry on first sight; QMap orders by plain string, so the
        // sort below moves "Slot 10" after "Slot 2".
        SlotCount &slot = bySlot[r.slot];
        slot.slot = r.slot;
        ++slot.units;
        slot.pass += r.outcome == UnitOutcome::Pass;
        slot.fail += r.outcome == UnitOutcome::Fail;
        // Aborted attempts count as errors here.
        slot.errors += r.outcome == UnitOutcome::Error || r.outcome == UnitOutcome::Aborted;
    }
    s.slotCounts = bySlot.values();
    std::sort(s.slotCounts.begin(), s.slotCounts.end(),
              [](const SlotCount &a, const SlotCount &b) { return naturalLess(a.slot, b.slot); });
}

void countStations(const QList<const UnitRecord *> &sorted, YieldStatistics &s)
{
    QMap<QString, QList<const UnitRecord *>> byStation;
    for (const UnitRecord *r : sorted)
        byStation[r->station] << r;
    for (auto it = byStation.cbegin(); it != byStation.cend(); ++it) {
        YieldStatistics own;
        for (const UnitRecord *r : *it) {
            ++own.units;
            own.pass += r->outcome == UnitOutcome::Pass;
            own.fail += r->outcome == UnitOutcome::Fail;
            own.error += r->outcome == UnitOutcome::Error || r->outcome == UnitOutcome::Aborted;
        }
        // Each station's yields use only its own records, still in start order, so a module tested
        // at two stations counts at each.
        countModules(*it, own);
        s.stationCounts << StationCount{it.key(), own.units, own.pass, own.fail, own.error, own.modules,
                                        own.firstPassYield, own.finalYield};
    }
    std::sort(s.stationCounts.begin(), s.stationCounts.end(),
              [](const StationCount &a, const StationCount &b) { return naturalLess(a.station, b.station); });
}

void measureTime(const QList<UnitRecord> &records, const YieldPeriod &period, YieldStatistics &s)
{
    qint64 firstStart = 0;
    qint64 lastEnd = 0;
    for (const UnitRecord &r : records) {
        if (firstStart == 0 || r.startMs < firstStart)
            firstStart = r.startMs;
        // Taking the latest end or start lets running records, which have no end, still extend the
        // period.
        lastEnd = std::max({lastEnd, r.endMs, r.startMs});
    }
    // With a start given, the period runs from it to now; without one, from the first start to the
    // latest end or start seen.
    s.periodStartMs = period.sinceMs.value_or(firstStart);
    s.periodEndMs = period.sinceMs ? period.nowMs : lastEnd;

    int endedInPeriod = 0;
    qint64 totalMs = 0;
    int timed = 0;
    for (const UnitRecord &r : records) {
        // Only ended records with an end time count; the mean covers all of them, while throughput
        // counts only those ending inside the period.
        if (!ended(r) || r.endMs <= 0)
            continue;
        if (r.endMs >= s.periodStartMs && r.endMs <= s.periodEndMs)
            ++endedInPeriod;
        totalMs += r.endMs - r.startMs;
        ++timed;
    }
    const qint64 lengthMs = s.periodEndMs - s.periodStartMs;
    // A period of zero or negative length leaves unitsPerHour at its default.
    if (lengthMs > 0)
        s.unitsPerHour = endedInPeriod * 3600000.0 / double(lengthMs);
    if (timed > 0)
        s.meanUnitSeconds = double(totalMs) / timed / 1000.0;
}

} // namespace

YieldStatistics yieldStatistics(const QList<UnitRecord> &records, const YieldPeriod &period)
{
    QList<const UnitRecord *> sorted;
    for (const UnitRecord &r : records)
        sorted << &r;
    // The stable sort keeps records with equal start times in list order, so each module's first
    // and last attempts come out the same every time.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const UnitRecord *a, const UnitRecord *b) { return a->startMs < b->startMs; });
    YieldStatistics s;
    countOutcomes(records, s);
    countModules(sorted, s);
    countFailures(sorted, s);
    countSlots(records, s);
    countStations(sorted, s);
    measureTime(records, period, s);
    return s;
}
