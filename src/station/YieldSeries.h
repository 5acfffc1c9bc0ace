#pragma once

#include "core/station/UnitRecord.h"

#include <QList>

// The units of a period in buckets of equal length (an hour in a shift), for the yield chart.
struct RateBucket
{
    qint64 startMs = 0;
    int units = 0;         // attempts that ended in the bucket
    int firstAttempts = 0; // modules whose first attempt (in the records) ended in it
    int firstPassed = 0;   // of those, the ones that passed at once
    bool operator==(const RateBucket &) const = default;
};

// Buckets from `startMs` to `endMs` (the last one may be shorter); attempts still running are
// left out. A module without a serial number counts every attempt as its own first.
QList<RateBucket> rateSeries(const QList<UnitRecord> &records, qint64 startMs, qint64 endMs, qint64 bucketMs);
