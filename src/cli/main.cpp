/*
 * Dispatches the velka-cli command line. A first argument of "station", "journal" or "plan" hands
 * the remaining arguments to that command's own runner under a plain core application, before the
 * general parser sees them. Every other command line goes through parseArguments. A report gets a
 * GUI application and the other commands get a core application. Help, version and parse errors
 * are answered before any command runs, and the chosen runner's return value becomes the exit
 * code.
 */
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/JournalCommand.h"
#include "cli/PlanCommand.h"
#include "cli/StationCommand.h"
#include "cli/PortOutcome.h"
#include "core/config/ProgramInfo.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    // argv[0] is the program itself and is skipped. The rest is decoded with the local 8-bit
    // encoding so that the comparisons below see Qt strings.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The production station and its journal read their own options.
    if (!arguments.isEmpty() && (arguments[0] == u"station" || arguments[0] == u"journal")) {
        // The application object must exist while the runner works, so it is built inside the
        // branch and lives until the return.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("velka-cli"));
        return arguments[0] == u"station" ? runStationCommand(arguments.mid(1)) : runJournalCommand(arguments.mid(1));
    }
    // An installation plan's own commands: check, from.
    if (!arguments.isEmpty() && arguments[0] == u"plan") {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("velka-cli"));
        return runPlanCommand(arguments.mid(1));
    }
    const ParsedArguments parsed = parseArguments(arguments);
    // The report lays text out on pages, which takes fonts: a GUI application, on no screen.
    const bool report = parsed.error.isEmpty() && !parsed.help && !parsed.version
        && parsed.options.command == CliOptions::Command::Report;
    // A platform already set in the environment is honoured. The variable has to be set before the
    // QGuiApplication is constructed, because that is when the platform is chosen.
    if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = report ? std::make_unique<QGuiApplication>(argc, argv)
                                                   : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velka-cli"));

    // Help is checked first, then version, then the parse error, so either flag is answered even
    // when the parser also reported an error.
    if (parsed.help) {
        std::fputs(qUtf8Printable(helpText()), stdout);
        return ExitCode::Ok;
    }
    if (parsed.version) {
        std::printf("velka-cli %s\n", qUtf8Printable(ProgramInfo::versionText()));
        return ExitCode::Ok;
    }
    if (!parsed.error.isEmpty()) {
        Console::printError(parsed.error);
        std::fputs("Try 'velka-cli --help'.\n", stderr);
        return ExitCode::Usage;
    }

    const CliOptions &options = parsed.options;
    Console console(options.json);
    switch (options.command) {
    case CliOptions::Command::Ports:
        return runPorts(console);
    case CliOptions::Command::QvxInfo:
        return runQvxInfo(options, console);
    case CliOptions::Command::Report:
        return runReport(options, console);
    case CliOptions::Command::Recipe:
        return runRecipe(options, console);
    // Any command not named above runs through runModuleCommand.
    default:
        return runModuleCommand(options, console);
    }
}
