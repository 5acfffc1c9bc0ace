/*
 * Converts the unit step and outcome enums to and from the names the journal stores. Each of the
 * three constant tables pairs values with names, and nameOf and valueNamed scan it linearly in
 * opposite directions, so one entry serves both the name and the parse functions.
 */
#include "core/station/UnitRecord.h"

#include <array>
#include <utility>

namespace {

// A value that has no entry in the table yields an empty string rather than a default name.
template <class Enum, std::size_t N>
QString nameOf(const std::array<std::pair<Enum, const char *>, N> &names, Enum value)
{
    for (const auto &[e, text] : names) {
        if (e == value)
            return QLatin1String(text);
    }
    return {};
}

// Matching is exact and case-sensitive, so "pass" is not "PASS". A name with no entry yields
// nullopt, which lets a caller reject an unknown journal value.
template <class Enum, std::size_t N>
std::optional<Enum> valueNamed(const std::array<std::pair<Enum, const char *>, N> &names, const QString &name)
{
    for (const auto &[e, text] : names) {
        if (name == QLatin1String(text))
            return e;
    }
    return std::nullopt;
}

constexpr std::array<std::pair<UnitStep, const char *>, 5> StepNames = {{
    {UnitStep::Identify, "identify"},
    {UnitStep::Firmware, "firmware"},
    {UnitStep::Configuration, "configuration"},
    {UnitStep::RadioCheck, "radio_check"},
    {UnitStep::Restart, "restart"},
}};

constexpr std::array<std::pair<UnitOutcome, const char *>, 5> UnitOutcomeNames = {{
    {UnitOutcome::Running, "RUNNING"},
    {UnitOutcome::Pass, "PASS"},
    {UnitOutcome::Fail, "FAIL"},
    {UnitOutcome::Error, "ERROR"},
    {UnitOutcome::Aborted, "ABORTED"},
}};

constexpr std::array<std::pair<StepOutcome, const char *>, 4> StepOutcomeNames = {{
    {StepOutcome::Pass, "PASS"},
    {StepOutcome::Fail, "FAIL"},
    {StepOutcome::Skip, "SKIP"},
    {StepOutcome::Error, "ERROR"},
}};

} // namespace

QString unitStepName(UnitStep step) { return nameOf(StepNames, step); }
std::optional<UnitStep> unitStepNamed(const QString &name) { return valueNamed(StepNames, name); }
QString unitOutcomeName(UnitOutcome outcome) { return nameOf(UnitOutcomeNames, outcome); }
std::optional<UnitOutcome> unitOutcomeNamed(const QString &name) { return valueNamed(UnitOutcomeNames, name); }
QString stepOutcomeName(StepOutcome outcome) { return nameOf(StepOutcomeNames, outcome); }
std::optional<StepOutcome> stepOutcomeNamed(const QString &name) { return valueNamed(StepOutcomeNames, name); }
