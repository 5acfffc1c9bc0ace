/*
 * Turns velka-station's command line into StationOptions or a usage message, and holds the help
 * text printed for it. parseStationOptions lets QCommandLineParser split the arguments. It then
 * checks the values in a fixed order: slots, the free texts, --start, the recipe count. It returns
 * at the first problem with `error` set, leaving whatever options were already filled in
 * `parsed.options`.
 */
#include "station/StationOptionsParse.h"

#include <QCommandLineParser>

// The help is written out by hand. parseStationOptions declares neither -h, --help nor --version,
// so if those reach it, parse() reports them as unknown options.
const char StationHelpText[] =
    "Usage: velka-station [OPTIONS] [LINE.recipe]\n"
    "\n"
    "The operator's window of a production station for Velka radio I/O modules: one tile per\n"
    "test fixture (slot), a unit started when a module is put in (firmware, configuration with\n"
    "verify, radio check, restart, as the recipe says), every unit recorded in the journal, the\n"
    "yield of the shift. The window and its texts are German; it needs a graphical display.\n"
    "\n"
    "LINE.recipe, if given, is the recipe (velka-cli recipe writes one); otherwise choose one in\n"
    "the window (a recipe dropped on it opens too).\n"
    "\n"
    "Options:\n"
    "      --slot NAME=PORT     A fixture's slot and its port: COM1..COM4, a device path such as\n"
    "                           /dev/serial/by-path/..., or usb:SERIAL. Give it once per slot.\n"
    "                           Without --slot the slots come from the station's own file,\n"
    "                           ~/.config/velka-station/slots.txt, one NAME=PORT per line.\n"
    "      --journal LOCATION   The journal: an SQLite file (default: journal.sqlite in the\n"
    "                           user's data folder) or postgresql://[user@]host[:port]/database.\n"
    "      --station NAME       Recorded with every unit (default: the host name).\n"
    "      --operator NAME      The operator, recorded with every unit (also in the window).\n"
    "      --order WORK-ORDER   The work order (also in the window, where a scanner fills it).\n"
    "      --start auto|manual  manual: a slot's unit starts on its Start button or Enter.\n"
    "  -h, --help               Print this help and exit.\n"
    "      --version            Print the version and exit.\n"
    "Qt's own options (such as -style NAME) are taken as well.\n";

ParsedStationOptions parseStationOptions(const QStringList &arguments)
{
    ParsedStationOptions parsed;
    QCommandLineParser parser;
    // Each option takes one value, named by the third argument. The description stays empty
    // because the help text above is used instead of the parser's own.
    const QCommandLineOption slot(QStringLiteral("slot"), QString(), QStringLiteral("NAME=PORT"));
    const QCommandLineOption journal(QStringLiteral("journal"), QString(), QStringLiteral("LOCATION"));
    const QCommandLineOption station(QStringLiteral("station"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption operatorName(QStringLiteral("operator"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption order(QStringLiteral("order"), QString(), QStringLiteral("WORK-ORDER"));
    const QCommandLineOption start(QStringLiteral("start"), QString(), QStringLiteral("auto|manual"));
    parser.addOptions({slot, journal, station, operatorName, order, start});
    // QCommandLineParser takes the first element as the program name and skips it, so a name is
    // put in front; without it the first real argument would be lost. A false return means an
    // unknown option or a missing value, worded by errorText().
    if (!parser.parse(QStringList{QStringLiteral("velka-station")} + arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    StationOptions &o = parsed.options;
    // --slot may be given many times, and values() returns them in command-line order. Each value
    // is parsed alone, so its error can be prefixed with the option name, then appended.
    for (const QString &value : parser.values(slot)) {
        const SlotPortList one = parseSlotPort(value);
        if (!one.error.isEmpty()) {
            parsed.error = QStringLiteral("--slot: ") + one.error;
            return parsed;
        }
        o.slotPorts += one.slotPorts;
    }
    // The list as a whole is checked only after every single value has parsed.
    if (const QString problem = slotListProblem(o.slotPorts); !problem.isEmpty()) {
        parsed.error = problem;
        return parsed;
    }
    // The journal location is kept as typed, untrimmed. An empty value leaves the default to the
    // window, which then uses defaultJournalPath().
    o.journal = parser.value(journal);
    o.station = parser.value(station).trimmed();
    o.operatorName = parser.value(operatorName).trimmed();
    o.workOrder = parser.value(order).trimmed();
    // Each text is trimmed before it is stored and checked, so --station "  A1 " is recorded as
    // "A1". The first text that fails ends parsing with a message naming it.
    for (const auto &[what, text] : {std::pair{QStringLiteral("the station's name"), o.station},
                                     std::pair{QStringLiteral("the operator's name"), o.operatorName},
                                     std::pair{QStringLiteral("the work order"), o.workOrder}}) {
        if (const QString bad = recordTextProblem(what, text); !bad.isEmpty()) {
            parsed.error = bad;
            return parsed;
        }
    }
    const QString mode = parser.value(start);
    // Without --start the value is empty and counts as auto. The comparison is exact, so "Manual"
    // or "AUTO" is refused.
    if (!mode.isEmpty() && mode != QLatin1String("auto") && mode != QLatin1String("manual")) {
        parsed.error = QStringLiteral("--start needs auto or manual, not %1").arg(mode);
        return parsed;
    }
    // Only "manual" sets manualStart; both an empty value and "auto" leave it false.
    o.manualStart = mode == QLatin1String("manual");
    const QStringList files = parser.positionalArguments();
    // Positional arguments are recipe paths. Two of them give "one recipe, not 2".
    if (files.size() > 1) {
        parsed.error = QStringLiteral("one recipe, not %1").arg(files.size());
        return parsed;
    }
    // value(0) yields an empty string when no file was named, and the window then opens no recipe
    // at start.
    o.recipe = files.value(0);
    return parsed;
}
