/*
 * Handles the "plan" subcommand. parsePlanArguments turns the words after "plan" into a
 * PlanArguments, and runPlanCommand either prints usage or a usage error or hands off to runCheck
 * or runFrom. runCheck loads one plan file. runFrom loads each configuration file, puts it in the
 * station slot of the role it configures, and saves the plan. Both end in reportFindings, which
 * runs checkPlan and prints the findings as text or as one JSON object. The exit code then tells
 * whether an error finding was seen.
 */
#include "cli/PlanCommand.h"

#include "cli/ArgumentWalker.h"
#include "cli/Console.h"
#include "cli/PortOutcome.h"
#include "core/plan/PlanChecks.h"
#include "core/plan/PlanFile.h"
#include "core/plan/PlanTexts.h"
#include "core/workflow/ConfigFileLoad.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <cstdio>

namespace {

// Printed on stdout for --help and on stderr after a usage error.
const char Usage[] = "velka-cli plan check PLAN.VMA [--json]\n"
                     "       velka-cli plan from A.VMC B.VMC ... -o PLAN.VMA [--name NAME] [--comment TEXT] [--json]";

// Builds one finding as a JSON object; station and setting are derived from the finding's role and
// word through findingStation and findingSetting.
QJsonObject findingObject(const PlanFinding &finding)
{
    return {{QStringLiteral("weight"), weightText(finding.weight)},
            {QStringLiteral("station"), findingStation(finding.role)},
            {QStringLiteral("setting"), findingSetting(finding.word)},
            {QStringLiteral("word"), finding.word},
            {QStringLiteral("text"), finding.text}};
}

// The plan's findings, each on a line of its own, and a closing count; the exit code they give.
int reportFindings(Console &console, const InstallationPlan &plan, const QString &file, QJsonObject result)
{
    // Any finding with the weight Error gives Differs; notes alone leave the exit code at Ok.
    const QList<PlanFinding> findings = checkPlan(plan);
    const int exitCode = hasError(findings) ? ExitCode::Differs : ExitCode::Ok;
    QStringList stations;
    // The station names follow the order plan.roles() gives them, both in the header line and in
    // the JSON list.
    for (int role : plan.roles())
        stations << roleName(role);
    // In JSON mode the findings are added to the object passed in as result, and nothing else is
    // printed.
    if (console.json()) {
        QJsonArray list;
        for (const PlanFinding &finding : findings)
            list.append(findingObject(finding));
        result.insert(QStringLiteral("plan"), file);
        result.insert(QStringLiteral("name"), plan.name);
        result.insert(QStringLiteral("stations"), QJsonArray::fromStringList(stations));
        result.insert(QStringLiteral("findings"), list);
        result.insert(QStringLiteral("outcome"), outcomeName(exitCode));
        result.insert(QStringLiteral("exitCode"), exitCode);
        console.printJson(result);
        return exitCode;
    }
    console.printLine(QStringLiteral("plan \"%1\" (%2): %3").arg(plan.name, file, stations.join(QStringLiteral(", "))));
    int errors = 0;
    for (const PlanFinding &finding : findings) {
        // Errors are counted so the closing line can split the total: 3 findings of which 1 is an
        // error give "1 Fehler, 2 Hinweis".
        errors += finding.weight == FindingWeight::Error ? 1 : 0;
        // The negative width left-aligns the weight in 7 characters, so the finding texts line up
        // in one column.
        console.printLine(QStringLiteral("%1  %2").arg(weightText(finding.weight), -7).arg(finding.text));
    }
    if (findings.isEmpty())
        console.printLine(QStringLiteral("no findings"));
    else
        console.printLine(QStringLiteral("findings: %1 Fehler, %2 Hinweis").arg(errors).arg(findings.size() - errors));
    return exitCode;
}

int runCheck(const PlanArguments &a, Console &console)
{
    QString error;
    // Only the first file is read; parsing has already required exactly one file for check.
    const std::optional<InstallationPlan> plan = PlanFile::load(a.files.first(), &error);
    if (!plan) {
        Console::printError(PlanTexts::LoadFailed + QStringLiteral(": ") + error);
        // A plan that cannot be loaded ends with FileRefused before any finding is computed.
        return ExitCode::FileRefused;
    }
    return reportFindings(console, *plan, a.files.first(), {});
}

int runFrom(const PlanArguments &a, Console &console)
{
    InstallationPlan plan;
    // Without --name the plan takes the output's complete base name, so "line.a.VMA" gives
    // "line.a".
    plan.name = a.name.isEmpty() ? QFileInfo(a.output).completeBaseName() : a.name;
    plan.comment = a.comment;
    // fileOf remembers which file gave each role, so a duplicate role can name both files.
    std::array<QString, RoleCount> fileOf;
    for (const QString &file : a.files) {
        QString error;
        const std::optional<ConfigWords> image = loadConfigurationFile(file, &error);
        // The first file that fails to load stops the command, and nothing is saved.
        if (!image) {
            Console::printError(error);
            return ExitCode::FileRefused;
        }
        // A configuration that maps to no role is refused rather than left out of the plan.
        const std::optional<int> role = roleOfImage(*image);
        if (!role) {
            Console::printError(QStringLiteral("%1 configures no station (neither Master nor Slave1..Slave4)").arg(file));
            return ExitCode::FileRefused;
        }
        // A second file of a role already taken is refused; the message names the earlier file
        // from fileOf and the current one.
        if (plan.has(*role)) {
            Console::printError(QStringLiteral("%1 and %2 are both %3: a plan has one station of each role")
                                    .arg(fileOf[size_t(*role)], file, roleName(*role)));
            return ExitCode::FileRefused;
        }
        plan.stations[size_t(*role)] = *image;
        fileOf[size_t(*role)] = file;
    }
    QString error;
    // The plan is saved before it is checked, so a plan with error findings is still written and
    // the exit code then reports Differs.
    if (!PlanFile::save(plan, a.output, &error)) {
        Console::printError(saveRefusedText(a.output, error));
        return ExitCode::FileRefused;
    }
    // This line is skipped in JSON mode, so stdout holds only the JSON object.
    if (!console.json())
        console.printLine(QStringLiteral("plan written to %1").arg(a.output));
    return reportFindings(console, plan, a.output, {});
}

} // namespace

// Reads words in order until the first error. The first bare word must be check or from, and every
// later bare word is a file. After the loop, the combination is checked per action: check needs
// exactly one file and no -o, --name or --comment, and from needs one to RoleCount files plus -o.
PlanArguments parsePlanArguments(const QStringList &arguments)
{
    PlanArguments a;
    ArgumentWalker walk(arguments);
    bool actionSeen = false;
    // The loop stops at the first problem, so a.error only ever holds that one message.
    while (a.error.isEmpty() && walk.next()) {
        const QString &option = walk.current();
        QString value;
        // needs takes the option's value, refuses a blank one, and writes its own message into
        // a.error when it does.
        const auto needs = [&](const char *what) { return walk.takeNonBlankValue(&value, what, &a.error); };
        if (!walk.isOption()) {
            if (actionSeen) {
                a.files << option;
            } else if (option == QLatin1String("check") || option == QLatin1String("from")) {
                a.action = option == QLatin1String("check") ? PlanArguments::Action::Check : PlanArguments::Action::From;
                actionSeen = true;
            } else {
                a.error = QStringLiteral("plan needs check or from, not %1").arg(option);
            }
        } else if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
            a.help = true;
        } else if (option == QLatin1String("--json")) {
            a.json = true;
        } else if (option == QLatin1String("-o") || option == QLatin1String("--output")) {
            if (needs("a file name"))
                a.output = value;
        } else if (option == QLatin1String("--name")) {
            if (needs("a name"))
                a.name = value.trimmed();
            // The length limit applies to the trimmed name.
            if (a.name.size() > PlanFile::NameMaxLength)
                a.error = QStringLiteral("--name takes at most %1 characters").arg(PlanFile::NameMaxLength);
        } else if (option == QLatin1String("--comment")) {
            // --comment takes its value through takeValue, without the non-blank check the other
            // options use.
            if (walk.takeValue(&value))
                a.comment = value;
            else
                a.error = QStringLiteral("--comment needs a text");
        } else {
            a.error = QStringLiteral("unknown option: %1").arg(option);
        }
    }
    // With --help or an earlier error, the action and file checks below are skipped.
    if (!a.error.isEmpty() || a.help)
        return a;
    if (!actionSeen)
        a.error = QStringLiteral("plan needs check or from");
    else if (a.action == PlanArguments::Action::Check) {
        if (a.files.size() != 1)
            a.error = QStringLiteral("plan check needs exactly one plan file");
        else if (!a.output.isEmpty() || !a.name.isEmpty() || !a.comment.isEmpty())
            a.error = QStringLiteral("plan check takes no -o, --name or --comment");
    } else if (a.files.isEmpty()) {
        a.error = QStringLiteral("plan from needs at least one configuration file");
    } else if (a.files.size() > RoleCount) {
        a.error = QStringLiteral("plan from takes at most %1 configuration files").arg(RoleCount);
    } else if (a.output.isEmpty()) {
        a.error = QStringLiteral("plan from needs -o PLAN.VMA");
    }
    return a;
}

// Help exits Ok with usage on stdout. A usage error exits Usage with the message and usage on
// stderr. Otherwise the chosen action runs with a Console in text or JSON mode.
int runPlanCommand(const QStringList &argumentsAfterTheWordPlan)
{
    const PlanArguments a = parsePlanArguments(argumentsAfterTheWordPlan);
    if (a.help) {
        std::printf("usage: %s\n", Usage);
        return ExitCode::Ok;
    }
    if (!a.error.isEmpty()) {
        Console::printError(a.error);
        std::fprintf(stderr, "usage: %s\n", Usage);
        return ExitCode::Usage;
    }
    Console console(a.json);
    return a.action == PlanArguments::Action::Check ? runCheck(a, console) : runFrom(a, console);
}
