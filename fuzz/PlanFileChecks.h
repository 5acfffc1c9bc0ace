#pragma once

// What reading any bytes as an installation plan must satisfy. Shared by the libFuzzer harness
// and the test that replays its corpus.

#include "core/plan/PlanFile.h"

#include <optional>

// Null when the reading holds together, else what is wrong with it; `plan` gets what was read,
// if anything.
inline const char *planFileFault(const QByteArray &bytes, std::optional<InstallationPlan> &plan)
{
    const PlanFile::ReadResult result = PlanFile::read(PlanFile::decode(bytes));
    plan = result.plan;
    if (!plan)
        return result.reason.isEmpty() ? "a plan refused without a reason" : nullptr;
    if (!result.reason.isEmpty())
        return "a plan taken with a reason";
    if (plan->count() == 0)
        return "a plan without a station was taken";
    for (int role : plan->roles()) {
        if (roleOfImage(plan->station(role)) != role)
            return "a station holds another role's configuration";
    }
    // A plan that was taken must survive being saved and read again unchanged, and saving it
    // again must give the same bytes.
    const QByteArray saved = PlanFile::encode(PlanFile::build(*plan));
    const PlanFile::ReadResult again = PlanFile::read(PlanFile::decode(saved));
    if (!again.plan || *again.plan != *plan)
        return "a saved plan reads back otherwise";
    if (PlanFile::encode(PlanFile::build(*again.plan)) != saved)
        return "saving the same plan twice gives other bytes";
    return nullptr;
}
