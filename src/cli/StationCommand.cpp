/*
 * Parses the words after "station" into StationArguments and runs a test station on them inside
 * the Qt event loop. runStationCommand checks the recipe and opens the journal before it builds
 * the Station and adds each slot. It then picks a display mode and feeds SIGINT and SIGTERM into
 * the event loop through a pipe; in manual start, lines on standard input are fed in as well. The
 * loop quits when the Station emits finished, and the exit code is taken from the journal error
 * and from whether every unit passed.
 */
#include "cli/StationCommand.h"

#include "cli/ArgumentWalker.h"
#include "cli/Console.h"
#include "cli/PortOutcome.h"
#include "cli/StationDisplay.h"
#include "core/station/Station.h"
#include "core/workflow/Clock.h"
#include "journal/JournalLocation.h"
#include "journal/SqliteJournal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QSysInfo>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Printed on stdout for --help and on stderr after a usage error.
const char Usage[] = "velka-cli station LINE.recipe --slot NAME=PORT ... [--journal FILE|URL] [--station NAME] "
                     "[--operator NAME] [--order WORK-ORDER] [--start auto|manual] [--units N] [--json]";

// Upper bound accepted by --units.
constexpr int MaxUnits = 1000000;

// The signal pipe: onSignal writes into index 1 and the event loop reads index 0. Both stay -1
// until pipe2 succeeds.
int signalPipe[2] = {-1, -1};

// Runs in signal context, so it only writes one byte with write(); the event loop later counts the
// bytes. The result is ignored, because a full non-blocking pipe just drops the byte.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}

} // namespace

// Collects bare words as recipe files and reads options until the first error. It then checks the
// three record texts, requires exactly one recipe and at least one slot, and finally checks the
// slot list as a whole through slotListProblem.
StationArguments parseStationArguments(const QStringList &arguments)
{
    StationArguments a;
    QStringList files;
    ArgumentWalker walk(arguments);
    while (a.error.isEmpty() && walk.next()) {
        const QString &option = walk.current();
        QString value;
        const auto needs = [&](const char *what) { return walk.takeNonBlankValue(&value, what, &a.error); };
        if (!walk.isOption()) {
            files << option;
        } else if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
            a.help = true;
        } else if (option == QLatin1String("--json")) {
            a.json = true;
        } else if (option == QLatin1String("--slot")) {
            // break leaves the loop at once; needs has already set a.error.
            if (!needs("NAME=PORT"))
                break;
            // parseSlotPort gives a list of slot-port pairs and its own error. The list is
            // appended even when the error is set, but the loop then stops.
            const SlotPortList slot = parseSlotPort(value);
            a.error = slot.error.isEmpty() ? QString() : QStringLiteral("--slot: ") + slot.error;
            a.slotList += slot.slotPorts;
        } else if (option == QLatin1String("--journal")) {
            if (!needs("a file or a postgresql:// URL"))
                break;
            QString locationError;
            // Only the form of the location is checked here; the journal itself is opened later in
            // runStationCommand.
            if (parseJournalLocation(value, &locationError))
                a.journal = value;
            else
                a.error = QStringLiteral("--journal: ") + locationError;
        } else if (option == QLatin1String("--station")) {
            if (needs("a name"))
                a.station = value.trimmed();
        } else if (option == QLatin1String("--operator")) {
            if (needs("a name"))
                a.operatorName = value.trimmed();
        } else if (option == QLatin1String("--order")) {
            if (needs("a work order"))
                a.workOrder = value.trimmed();
        } else if (option == QLatin1String("--start")) {
            if (!needs("auto or manual"))
                break;
            if (value != QLatin1String("auto") && value != QLatin1String("manual"))
                a.error = QStringLiteral("--start needs auto or manual, not %1").arg(value);
            // Only the value "manual" turns manual start on.
            a.manualStart = value == QLatin1String("manual");
        } else if (option == QLatin1String("--units")) {
            if (!needs("a number"))
                break;
            bool ok = false;
            // toInt fails on anything that is not a whole number, so "10x" is refused just like 0
            // or values above MaxUnits.
            a.units = value.toInt(&ok);
            if (!ok || a.units < 1 || a.units > MaxUnits)
                a.error = QStringLiteral("--units needs a number from 1 to %1, not %2").arg(MaxUnits).arg(value);
        } else {
            a.error = QStringLiteral("unknown option: %1").arg(option);
        }
    }
    if (!a.error.isEmpty() || a.help)
        return a;
    // Each of the three texts is checked by recordTextProblem, and the first bad one ends parsing
    // with its message.
    for (const auto &[what, text] : {std::pair{QStringLiteral("the station's name"), a.station},
                                     std::pair{QStringLiteral("the operator's name"), a.operatorName},
                                     std::pair{QStringLiteral("the work order"), a.workOrder}}) {
        if (const QString bad = recordTextProblem(what, text); !bad.isEmpty()) {
            a.error = bad;
            return a;
        }
    }
    // Exactly one bare word is required. None gives "needs a recipe file"; "a.recipe b.recipe"
    // gives "not 2".
    if (files.size() != 1) {
        a.error = files.isEmpty() ? QStringLiteral("station needs a recipe file")
                                  : QStringLiteral("station takes one recipe file, not %1").arg(files.size());
        return a;
    }
    a.recipe = files.first();
    if (a.slotList.isEmpty()) {
        a.error = QStringLiteral("station needs at least one --slot NAME=PORT");
        return a;
    }
    // The last check looks at the slots as a list; an empty result leaves the arguments good.
    a.error = slotListProblem(a.slotList);
    return a;
}

// Returns Ok for help; Usage for argument errors or a missing work order; FileRefused for the
// recipe or journal; CommunicationFailed if the signal pipe cannot be made or a unit did not pass.
int runStationCommand(const QStringList &argumentsAfterTheWordStation)
{
    const StationArguments a = parseStationArguments(argumentsAfterTheWordStation);
    if (a.help) {
        std::printf("Usage: %s\n", Usage);
        return ExitCode::Ok;
    }
    QString error = a.error;
    if (!error.isEmpty()) {
        Console::printError(error);
        std::fprintf(stderr, "Usage: %s\nTry 'velka-cli --help'.\n", Usage);
        return ExitCode::Usage;
    }

    // The recipe and the journal are checked before any port is touched.
    const LoadedRecipe recipe = loadRecipe(a.recipe);
    if (!recipe.ok()) {
        Console::printError(recipe.error);
        return ExitCode::FileRefused;
    }
    // A recipe that requires a work order makes a missing --order a usage error, which is only
    // known once the recipe has been read.
    if (recipe.recipe.requireWorkOrder && a.workOrder.isEmpty()) {
        Console::printError(QStringLiteral("the recipe \"%1\" requires a work order: --order WORK-ORDER")
                                .arg(recipe.recipe.name));
        return ExitCode::Usage;
    }
    // Without --station, the host name names the station, and the journal is opened under that
    // name.
    const QString station = a.station.isEmpty() ? QSysInfo::machineHostName() : a.station;
    const QString journalPath = a.journal.isEmpty() ? defaultJournalPath() : a.journal;
    std::unique_ptr<StationJournal> journal = openStationJournal(journalPath, station, {}, &error);
    if (!journal) {
        Console::printError(QStringLiteral("the journal cannot be used: %1").arg(error));
        return ExitCode::FileRefused;
    }

    SystemClock clock;
    Station::Setup setup;
    setup.station = station;
    setup.operatorName = a.operatorName;
    setup.workOrder = a.workOrder;
    setup.manualStart = a.manualStart;
    setup.units = a.units;
    Station line(recipe, *journal, setup, clock);
    // Slots are added in the order the --slot options were given.
    for (const SlotPort &slot : a.slotList)
        line.addSlot(slot);

    // JSON when asked for. Otherwise the live redrawn block is used only when stdout is a
    // terminal, and plain timestamped lines are used when output is piped or redirected.
    const StationDisplay::Mode mode = a.json ? StationDisplay::Mode::Json
        : Console::stdoutIsTerminal()        ? StationDisplay::Mode::Terminal
                                             : StationDisplay::Mode::Lines;
    StationDisplay display(line, mode);

    // Ctrl+C and SIGTERM reach the event loop through a pipe: the first stops the station as a
    // unit ends, the second aborts the units.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Console::printError(QStringLiteral("cannot create the signal pipe"));
        return ExitCode::CommunicationFailed;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    int signalsSeen = 0;
    // Drains every byte the handler wrote and counts one per signal, so two quick signals read in
    // one go count as two.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &line, [&] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0)
            ++signalsSeen;
        // The first signal stops the station. A later signal aborts the running units only if the
        // station is already stopping; otherwise it asks for a stop again.
        if (signalsSeen == 1 || line.isStopping() == false) {
            display.say(QStringLiteral("stopping: no new unit starts, running units finish (Ctrl+C again aborts them)"));
            line.stop();
        } else {
            display.say(QStringLiteral("aborting the running units"));
            line.abort();
        }
    });
    // The same handler serves both signals; sa_flags stays zero and no signals are blocked during
    // it.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // Manual start: a line on standard input (Enter at the terminal) starts every slot whose
    // module waits.
    std::unique_ptr<QSocketNotifier> input;
    if (a.manualStart) {
        // Standard input is watched only in manual start.
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, &line, [&] {
            char bytes[256];
            const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (got <= 0) {
                input->setEnabled(false); // the input ended: the slots wait for nothing more
                return;
            }
            // A read starts the waiting slots only if it contains a newline; bytes without one
            // start nothing.
            if (QByteArrayView(bytes, got).contains('\n'))
                line.startWaitingSlots();
        });
    }

    // A queued connection, so quit is delivered by the running loop. If the station has already
    // finished when start returns, exec is skipped altogether.
    QObject::connect(&line, &Station::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The header includes the attempts the journal reports as interrupted from an earlier run.
    display.started(journalPath, journal->interruptedAttempts());
    line.start();
    if (!line.isFinished())
        QCoreApplication::exec();

    // The default handlers are restored once the loop is over, so a later Ctrl+C ends the process.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // A journal error takes precedence over the units' results and gives FileRefused; after that,
    // Ok if all units passed and CommunicationFailed otherwise.
    const int exitCode = !line.journalError().isEmpty() ? ExitCode::FileRefused
        : line.allPassed()                               ? ExitCode::Ok
                                                         : ExitCode::CommunicationFailed;
    display.finished(exitCode);
    return exitCode;
}
