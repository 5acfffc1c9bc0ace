/*
 * Places a module image read on site within a plan and puts the result into words. placeModule
 * compares the system ID with the reference station's first, then looks for a role in the image,
 * then checks whether the plan has that role. Only a matching station gets a word-by-word
 * comparison. moduleMismatch gives a reason text when a module's role or system ID differs from a
 * given station's.
 */
#include "core/plan/ModuleInPlan.h"

#include "core/plan/PlanTexts.h"

QString ModuleInPlan::text() const
{
    switch (verdict) {
    case Verdict::Station: return PlanTexts::ModuleIsStation.arg(roleName(role));
    case Verdict::OtherSystem: return PlanTexts::ModuleOtherSystem.arg(moduleSystemId).arg(planSystemId);
    case Verdict::RoleAbsent: return PlanTexts::ModuleRoleAbsent.arg(roleName(role));
    case Verdict::NoRole: return PlanTexts::ModuleNoRole;
    }
    return {};
}

ModuleInPlan placeModule(const InstallationPlan &plan, const ConfigWords &module)
{
    ModuleInPlan place;
    place.moduleSystemId = module[Word::SystemId];
    const int reference = plan.referenceRole();
    // An empty plan counts as system ID 0, so only a module with ID 0 gets past the first test.
    place.planSystemId = reference >= 0 ? plan.station(reference)[Word::SystemId] : 0;
    const std::optional<int> role = roleOfImage(module);
    place.role = role.value_or(-1);
    // A foreign system ID is reported even when the module also has no role.
    if (place.moduleSystemId != place.planSystemId)
        place.verdict = ModuleInPlan::Verdict::OtherSystem;
    else if (!role)
        place.verdict = ModuleInPlan::Verdict::NoRole;
    else if (!plan.has(*role))
        place.verdict = ModuleInPlan::Verdict::RoleAbsent;
    else {
        place.verdict = ModuleInPlan::Verdict::Station;
        // The station is passed through writableImage so that it is compared as a write would send
        // it.
        place.differences = compareImages(writableImage(plan.station(*role)), module);
    }
    return place;
}

QString moduleMismatch(int role, const ConfigWords &station, const ConfigWords &module)
{
    const std::optional<int> moduleRole = roleOfImage(module);
    // A module without a role never equals `role`, so it always gets a text.
    if (moduleRole == role && module[Word::SystemId] == station[Word::SystemId])
        return {};
    return PlanTexts::ModuleNotStation.arg(moduleRole ? roleName(*moduleRole) : PlanTexts::NoRole)
        .arg(module[Word::SystemId])
        .arg(roleName(role))
        .arg(station[Word::SystemId]);
}
