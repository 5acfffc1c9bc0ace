/*
 * Runs the cross-station checks of a plan and turns their findings into texts. checkPlan takes the
 * reference station and reports a missing master. It then compares the shared words and checks the
 * radio addresses held in the reference image. For each station it checks the output table and the
 * analogue sources, and it sorts all findings by role and word. AbsentRun merges consecutive
 * outputs that show one absent station into a single finding. The remaining functions give a
 * finding's weight, station, setting and value as texts.
 */
#include "core/plan/PlanChecks.h"

#include "core/config/NumberText.h"
#include "core/config/SettingTexts.h"
#include "core/outputs/DigTab.h"
#include "core/plan/PlanTexts.h"

#include <algorithm>

namespace {

QString withoutColon(const QString &caption)
{
    // "System-ID:" becomes "System-ID".
    return caption.endsWith(QLatin1Char(':')) ? caption.chopped(1) : caption;
}

// The extension group (1..4) of an output number or input index; 0 for the module's own.
int outputGroup(int number) { return number <= 4 ? 0 : (number - 5) / 8 + 1; }
// Inputs count from 0 and outputs from 1. Input index 4 and output 5 start group 1, and index 12
// and output 13 start group 2.
int inputGroup(int index) { return index < 4 ? 0 : (index - 4) / 8 + 1; }

constexpr int StatusRadioWithMaster = 4; // status functions 4..8: "ON > FEHLER Funk mit Master/SlaveN"

void checkShared(const InstallationPlan &plan, int reference, QList<PlanFinding> &findings)
{
    const ConfigWords &shared = plan.station(reference);
    // Only a value that differs from the reference is recorded. The text names the station, the
    // setting, its value and the reference's value.
    auto compare = [&](int role, int word, FindingWeight weight) {
        const quint16 value = plan.station(role)[size_t(word)];
        if (value == shared[size_t(word)])
            return;
        findings << PlanFinding{role, word, weight,
                                PlanTexts::SharedDiffers.arg(roleName(role), findingSetting(word), findingValue(word, value),
                                                             findingValue(word, shared[size_t(word)]))};
    };
    // The reference is never compared with itself, so it never gets a shared-setting finding.
    for (int role : plan.roles()) {
        if (role == reference)
            continue;
        for (int word : MustMatchWords)
            compare(role, word, FindingWeight::Error);
        for (int word : ShouldMatchWords)
            compare(role, word, FindingWeight::Note);
    }
}

// Addresses are read only from the reference image. Copies of them that differ on other stations
// are already errors from checkShared.
void checkAddresses(const InstallationPlan &plan, int reference, QList<PlanFinding> &findings)
{
    const ConfigWords &shared = plan.station(reference);
    const QString station = roleName(reference);
    // The master's own address is not checked here. For example, a Slave3 in the plan with word 46
    // at 0 is missing its address, and a nonzero word 46 without Slave3 is an address for an
    // absent station.
    for (int role = 1; role < RoleCount; ++role) {
        const int word = addressWord(role);
        const quint16 address = shared[size_t(word)];
        if (plan.has(role) && address == 0)
            findings << PlanFinding{reference, word, FindingWeight::Error,
                                    PlanTexts::AddressMissing.arg(station, roleName(role))};
        else if (!plan.has(role) && address != 0)
            findings << PlanFinding{reference, word, FindingWeight::Error,
                                    PlanTexts::AddressForAbsent.arg(station, roleName(role)).arg(address)};
    }
    // Two stations of the installation on one address cannot tell their radio data apart.
    for (int role : plan.roles()) {
        const quint16 address = shared[size_t(addressWord(role))];
        // Roles come in ascending order and the inner loop stops at the role itself, so each pair
        // is compared once and only the later station is reported. The break leaves one finding
        // per role even when it shares an address with several earlier ones. Address 0 never
        // counts as taken twice.
        for (int earlier : plan.roles()) {
            if (earlier >= role)
                break;
            if (address != 0 && shared[size_t(addressWord(earlier))] == address) {
                findings << PlanFinding{reference, addressWord(role), FindingWeight::Error,
                                        PlanTexts::AddressTwice.arg(station, roleName(role))
                                            .arg(address)
                                            .arg(roleName(earlier))};
                break;
            }
        }
    }
}

// Outputs one after the other that all show inputs of one station missing from the plan are
// told as one finding: a default table names whole groups of a station.
struct AbsentRun
{
    // `first` and `last` are output numbers. A `source` of -1 means no run is open.
    int first = 0;
    int last = 0;
    int source = -1;
    QString input; // of the first output
};

void tellAbsentRun(const AbsentRun &run, const QString &station, int role, QList<PlanFinding> &findings)
{
    // A closed or empty run tells nothing, so the function can be called after the loop without a
    // test.
    if (run.source < 0)
        return;
    const QString output = outputName(run.first) + QLatin1Char('=');
    // A single output names its input. A run names its first and last outputs and the absent
    // station.
    const QString text = run.first == run.last
        ? PlanTexts::ShowsAbsent.arg(station, output, run.input, roleName(run.source))
        : PlanTexts::ShowAbsent.arg(station, output, outputName(run.last) + QLatin1Char('='), roleName(run.source));
    // The run is filed under its first output's source word, so it sorts among that station's
    // output findings.
    findings << PlanFinding{role, 100 + 2 * run.first, FindingWeight::Error, text};
}

void checkOutputs(const InstallationPlan &plan, int role, QList<PlanFinding> &findings)
{
    const ConfigWords &image = plan.station(role);
    DigTable outputs{};
    readOutputWords(image, outputs);
    const int groups = extensionGroupsShown(image[Word::ExtensionGroups]);
    const QString station = roleName(role);
    AbsentRun run;
    for (int number = 1; number <= OutputCount; ++number) {
        // Outputs beyond the station's extension channels do not exist on the module.
        if (outputGroup(number) > groups)
            break;
        const DigEntry &entry = outputs[size_t(number - 1)];
        const int word = 100 + 2 * number;
        const QString output = outputName(number) + QLatin1Char('=');
        // Sources below StatusSource are station roles.
        const bool absentSource = entry.source < StatusSource && !plan.has(entry.source);
        // An open run is told and closed when this output does not extend it. For example, if
        // out5..out12 all show inputs of an absent Slave3, they give one finding. If out13 shows
        // Slave4, that finding is told and a new run starts.
        if (run.source >= 0 && !(absentSource && entry.source == run.source && number == run.last + 1)) {
            tellAbsentRun(run, station, role, findings);
            run = AbsentRun{};
        }
        if (absentSource) {
            if (run.source < 0)
                run = AbsentRun{number, number, entry.source, inputList().value(entry.content, QString::number(entry.content))};
            run.last = number;
            continue;
        }
        if (entry.source < StatusSource) {
            const QString source = roleName(entry.source);
            const QString input = inputList().value(entry.content, QString::number(entry.content));
            // The source station is present here, because absent sources were handled above.
            const int sourceGroups = extensionGroupsShown(plan.station(entry.source)[Word::ExtensionGroups]);
            // Only real inputs are checked against the source's groups. For example, if the source
            // shows one group, input index 12 is in group 2 and is an error naming 8 extension
            // inputs.
            if (entry.content < InputCount && inputGroup(entry.content) > sourceGroups) {
                const QString has = sourceGroups == 0 ? PlanTexts::NoExtension
                                                      : PlanTexts::OnlyExtension.arg(8 * sourceGroups);
                findings << PlanFinding{role, word, FindingWeight::Error,
                                        PlanTexts::ShowsMissingGroup.arg(station, output, input, source, has)};
            }
        } else if (entry.source == StatusSource && entry.content >= StatusRadioWithMaster
                   && entry.content < StatusRadioWithMaster + RoleCount) {
            // Status functions 4..8 are about Master..Slave4, so content 6 is about Slave2.
            const int about = entry.content - StatusRadioWithMaster;
            if (!plan.has(about))
                findings << PlanFinding{role, word, FindingWeight::Error,
                                        PlanTexts::StatusAbsent.arg(station, output, statusList().at(entry.content),
                                                                    roleName(about))};
        }
    }
    // A run still open at the last existing output is told here.
    tellAbsentRun(run, station, role, findings);
}

void checkAnalogSources(const InstallationPlan &plan, int role, QList<PlanFinding> &findings)
{
    const ConfigWords &image = plan.station(role);
    // The converters' sources mean something only while the RS485 peripheral is included.
    if (!(image[Word::ConfigBits] & Rs485Bit))
        return;
    const int words[2] = {Word::AnalogSource1, Word::AnalogSource2};
    for (int i = 0; i < 2; ++i) {
        const quint16 source = image[size_t(words[i])];
        // Source values of 5 and above are not station numbers and are not checked.
        if (source < RoleCount && !plan.has(source))
            findings << PlanFinding{role, words[i], FindingWeight::Error,
                                    PlanTexts::AnalogAbsent.arg(roleName(role)).arg(i + 1).arg(roleName(source))};
    }
}

} // namespace

QList<PlanFinding> checkPlan(const InstallationPlan &plan)
{
    QList<PlanFinding> findings;
    const int reference = plan.referenceRole();
    // A plan without stations has no findings, not even a missing master.
    if (reference < 0)
        return findings;
    // Role -1 and word -1 sort this finding before all the others.
    if (!plan.has(MasterRole))
        findings << PlanFinding{-1, -1, FindingWeight::Error, PlanTexts::NoMaster};
    checkShared(plan, reference, findings);
    checkAddresses(plan, reference, findings);
    for (int role : plan.roles()) {
        checkOutputs(plan, role, findings);
        checkAnalogSources(plan, role, findings);
    }
    // The stable sort keeps findings with the same role and word in the order the checks produced
    // them.
    std::stable_sort(findings.begin(), findings.end(), [](const PlanFinding &a, const PlanFinding &b) {
        return a.role != b.role ? a.role < b.role : a.word < b.word;
    });
    return findings;
}

bool hasError(const QList<PlanFinding> &findings)
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const PlanFinding &f) { return f.weight == FindingWeight::Error; });
}

QString weightText(FindingWeight weight)
{
    return weight == FindingWeight::Error ? PlanTexts::Fehler : PlanTexts::Hinweis;
}

QString findingStation(int role)
{
    return role < 0 ? PlanTexts::WholePlan : roleName(role);
}

QString findingSetting(int word)
{
    switch (word) {
    case Word::SystemId: return withoutColon(SettingTexts::CaptionSystemId);
    case Word::Channel: return withoutColon(SettingTexts::CaptionKanal);
    case Word::RadioCycle: return withoutColon(SettingTexts::CaptionZyklus);
    case Word::RadioTimeout: return withoutColon(SettingTexts::CaptionTimeout);
    case Word::AnalogSource1: return PlanTexts::Analog.arg(1);
    case Word::AnalogSource2: return PlanTexts::Analog.arg(2);
    default: break;
    }
    // The address words are mapped back to their role through addressWord, for example word 40 to
    // Master.
    for (int role = 0; role < RoleCount; ++role) {
        if (word == addressWord(role))
            return PlanTexts::Address.arg(roleName(role));
    }
    // Output source words run from 102 to 100 + 2 * OutputCount, and (word - 100) / 2 is the
    // output number: 124 is output 12. Any other word gives an empty text.
    if (word >= 102 && word <= 100 + 2 * OutputCount)
        return outputName((word - 100) / 2) + QLatin1Char('=');
    return {};
}

QString findingValue(int word, quint16 value)
{
    // Radio cycle and timeout are stored in hundredths of a second, so 250 is passed on as 2.5
    // seconds.
    if (word == Word::RadioCycle || word == Word::RadioTimeout)
        return secondsText(value / 100.0, SettingTexts::TimeUnit).trimmed();
    return QString::number(value);
}
