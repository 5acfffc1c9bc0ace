/*
 * Counts finished attempts per equal time bucket, and among them each module's first attempt and
 * whether it passed. Records are ordered by end time before counting, so an attempt that ended
 * before startMs still marks its module as seen, and a later retry inside the period is not taken
 * as a first attempt.
 */
#include "station/YieldSeries.h"

#include <QSet>

#include <algorithm>

QList<RateBucket> rateSeries(const QList<UnitRecord> &records, qint64 startMs, qint64 endMs, qint64 bucketMs)
{
    QList<RateBucket> buckets;
    if (bucketMs <= 0 || endMs <= startMs)
        return buckets;
    for (qint64 t = startMs; t < endMs; t += bucketMs)
        buckets.append({t, 0, 0, 0});

    // In the order they ended, so a module's first attempt is the first one seen.
    QList<const UnitRecord *> ended;
    for (const UnitRecord &r : records) {
        if (r.outcome != UnitOutcome::Running)
            ended << &r;
    }
    std::stable_sort(ended.begin(), ended.end(),
                     [](const UnitRecord *a, const UnitRecord *b) { return a->endMs < b->endMs; });
    QSet<qint64> seen;
    for (const UnitRecord *r : std::as_const(ended)) {
        const bool first = r->moduleSerial <= 0 || !seen.contains(r->moduleSerial);
        if (r->moduleSerial > 0)
            seen.insert(r->moduleSerial);
        if (r->endMs < startMs || r->endMs >= endMs)
            continue;
        // E.g. start 0, bucket 3000, end 5000 gives buckets at 0 and 3000; an attempt ending at
        // 4999 lands in index 1.
        RateBucket &bucket = buckets[qsizetype((r->endMs - startMs) / bucketMs)];
        ++bucket.units;
        if (first) {
            ++bucket.firstAttempts;
            bucket.firstPassed += r->outcome == UnitOutcome::Pass;
        }
    }
    return buckets;
}
