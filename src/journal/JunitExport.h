#pragma once

#include "core/station/UnitRecord.h"

#include <QByteArray>
#include <QList>

// JUnit XML for a CI server or a test dashboard: a testsuite per recipe, a testcase per attempt
// (named by serial number and slot, its class the station) with a failure for FAIL and an error
// for ERROR and ABORTED. Attempts still running are left out.
QByteArray junitXml(const QList<UnitRecord> &records);
