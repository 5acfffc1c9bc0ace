#pragma once

#include "core/station/UnitRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

// JSON Lines, one test record per attempt in the shape of OpenHTF's test record (dut_id,
// station_id, start and end times, outcome, outcome_details, phases with their measurements,
// metadata), so test dashboards that read those can import the journal. Attempts still running
// are no test record yet and are left out.
QByteArray openHtfJsonLines(const QList<UnitRecord> &records);

// The test record of one attempt.
QJsonObject openHtfTestRecord(const UnitRecord &record);
