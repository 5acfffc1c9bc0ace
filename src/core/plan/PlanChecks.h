#pragma once

#include "core/plan/InstallationPlan.h"

#include <QList>
#include <QString>

// How much a finding weighs: an error keeps the installation from working as planned, a note
// only deserves a look.
enum class FindingWeight { Error, Note };

// One thing the checks across the stations found.
struct PlanFinding
{
    int role = -1;   // the station it is about; -1: the installation as a whole
    int word = -1;   // the word of the setting (an output's by its source word 100 + 2n); -1: none
    FindingWeight weight = FindingWeight::Error;
    QString text;

    bool operator==(const PlanFinding &) const = default;
};

// Every finding of `plan`, ordered by station (the installation first) and word:
// - a shared setting that differs from the master's (or, without a master, the first
//   station's): an error for system ID, channel and radio addresses, a note for radio cycle
//   and radio timeout;
// - a slave address 0 for a station in the plan, or not 0 for one that is not; two stations
//   with one address; no master;
// - an output the station has (word 100 decides) that shows an input of a station not in the
//   plan, or an extension input of a station that lacks that input's group;
// - a status function about a station not in the plan;
// - an analogue source (while RS485 is included) that names a station not in the plan.
QList<PlanFinding> checkPlan(const InstallationPlan &plan);

bool hasError(const QList<PlanFinding> &findings);
QString weightText(FindingWeight weight);
// The setting a finding's word is, as its station's window names it ("System-ID", "out12=").
QString findingSetting(int word);
// A setting's value as its field shows it: times in seconds ("2,500 s"), the rest in decimal.
QString findingValue(int word, quint16 value);
// The station a finding is about: "Master", "Slave1", or "Anlage".
QString findingStation(int role);
