#pragma once

#include "core/plan/InstallationPlan.h"
#include "core/workflow/ImageComparison.h"

// Where a module read on site stands within a plan: which station it is by its role, or that
// it belongs to another installation by its system ID, and where it differs from its station.
struct ModuleInPlan
{
    enum class Verdict {
        Station,      // the plan has a station of the module's role: see `differences`
        OtherSystem,  // the module's system ID is not the plan's
        RoleAbsent,   // the plan has no station of the module's role
        NoRole,       // the module's image names no role
    };

    Verdict verdict = Verdict::NoRole;
    int role = -1;                    // the module's role, when it has one
    quint16 moduleSystemId = 0;
    quint16 planSystemId = 0;         // the reference station's
    QList<WordDifference> differences; // the station as a write sends it against the module

    bool matches() const { return verdict == Verdict::Station && differences.isEmpty(); }
    // One line for the log or the terminal: "Gerät ist Slave1 der Anlage", ...
    QString text() const;
};

ModuleInPlan placeModule(const InstallationPlan &plan, const ConfigWords &module);

// Why a module should not get the configuration of station `role` (`station` its image): it
// has another role or another system ID. Empty when it has neither.
QString moduleMismatch(int role, const ConfigWords &station, const ConfigWords &module);
