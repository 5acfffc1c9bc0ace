/*
 * Parses the command-line tool's arguments into CliOptions in one pass. The first non-option word
 * picks the command from the Commands table, later ones become positional files, and each option
 * is matched by name. An option's value is taken inline after "=" or from the next argument.
 * Options only recipe takes go through takeRecipeOption, which also records which of them
 * appeared. After the loop, checkCombination checks which ports, files, outputs, plans and flags
 * the chosen command allows, and its first problem becomes the result's error; help and version
 * skip every such check.
 */
#include "cli/CliOptions.h"

#include "core/plan/InstallationPlan.h"

#include <QRegularExpression>

#include <array>
#include <optional>
#include <utility>

namespace {

// Replaced by outputFileFor with a name made from each port, so one read can write one file per
// port.
const QString PortPlaceholder = QStringLiteral("{port}");

// One table serves both directions: commandNamed maps text to a command and commandName maps it
// back.
const std::array<std::pair<const char *, CliOptions::Command>, 8> Commands = {{
    {"ports", CliOptions::Command::Ports},
    {"read", CliOptions::Command::Read},
    {"write", CliOptions::Command::Write},
    {"diff", CliOptions::Command::Diff},
    {"firmware", CliOptions::Command::Firmware},
    {"qvx-info", CliOptions::Command::QvxInfo},
    {"report", CliOptions::Command::Report},
    {"recipe", CliOptions::Command::Recipe},
}};

// The options only `recipe` takes, and whether each was given.
struct RecipeOptions
{
    // Each flag is set when its option appears on the command line, whether or not its value later
    // passes the checks.
    bool name = false;
    bool rssiMin = false;
    bool rssiMax = false;
    bool rssiReadings = false;
    // Set by every recipe option, the plain flags too, so checkRecipeOptions can reject any of
    // them on other commands.
    bool any = false;
};

// A whole number in an option's value, or nothing.
std::optional<int> wholeNumber(const QString &text)
{
    // Fails on empty text, non-digits or a value outside int range: "-70" gives -70, "1.5" gives
    // nothing.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Returns an empty text when the combination is fine, else the first problem found.
QString checkRecipeOptions(const CliOptions &o, const RecipeOptions &given)
{
    // For any other command, the only error is that a recipe option was given.
    if (o.command != CliOptions::Command::Recipe)
        return given.any ? QStringLiteral("only recipe takes --name, --firmware, --config and the recipe's settings")
                         : QString();
    if (o.output.isEmpty())
        return QStringLiteral("recipe needs -o FILE.recipe");
    if (!given.name)
        return QStringLiteral("recipe needs --name");
    // The range needs both bounds or neither: --rssi-min -80 alone is rejected.
    if (given.rssiMin != given.rssiMax)
        return QStringLiteral("the radio check needs both --rssi-min and --rssi-max");
    if (given.rssiReadings && !given.rssiMin)
        return QStringLiteral("--rssi-readings needs --rssi-min and --rssi-max");
    // The recipe's own fields are checked last by recipeFieldProblem, and its result becomes this
    // one's.
    return recipeFieldProblem(o.recipe);
}

// --plan, --station and --force: write a station of a plan, or diff a module against its plan.
QString checkPlanOptions(const CliOptions &o)
{
    const bool write = o.command == CliOptions::Command::Write;
    // The checks run in order and the first message wins: "read --plan a.VMA" reports "only write
    // and diff take --plan" before anything else.
    if (!o.plan.isEmpty() && !write && o.command != CliOptions::Command::Diff)
        return QStringLiteral("only write and diff take --plan");
    // diff --plan takes no station; only write --plan does.
    if (!o.station.isEmpty() && (!write || o.plan.isEmpty()))
        return QStringLiteral("--station goes with write --plan");
    if (o.force && (!write || o.plan.isEmpty()))
        return QStringLiteral("--force goes with write --plan");
    // A write from a plan must say which of its stations to write.
    if (write && !o.plan.isEmpty() && o.station.isEmpty())
        return QStringLiteral("write --plan needs --station Master|Slave1..Slave4");
    // The station text must be one that roleNamed accepts.
    if (!o.station.isEmpty() && !roleNamed(o.station))
        return QStringLiteral("--station needs Master or Slave1..Slave4, not %1").arg(o.station);
    return {};
}

std::optional<CliOptions::Command> commandNamed(const QString &name)
{
    // Exact, case-sensitive match, so "Read" is an unknown command.
    for (const auto &[text, command] : Commands) {
        if (name == QLatin1String(text))
            return command;
    }
    return std::nullopt;
}

// Checks what each command needs once every argument is known.
QString checkCombination(const CliOptions &o, const QStringList &positionals, const RecipeOptions &recipe)
{
    const QString name = commandName(o.command);
    if (const QString error = checkPlanOptions(o); !error.isEmpty())
        return error;
    // Read, write, diff and firmware talk to modules and so need ports.
    const bool withPorts = o.command != CliOptions::Command::Ports && o.command != CliOptions::Command::QvxInfo
        && o.command != CliOptions::Command::Report && o.command != CliOptions::Command::Recipe;
    // Write, diff, firmware, qvx-info and report need exactly one file, but none once --plan is
    // given, since the plan supplies the configuration.
    const bool withFile = o.command != CliOptions::Command::Ports && o.command != CliOptions::Command::Read
        && o.command != CliOptions::Command::Recipe && o.plan.isEmpty();
    if (withPorts && o.ports.isEmpty())
        return QStringLiteral("%1 needs at least one --port").arg(name);
    if (!withPorts && !o.ports.isEmpty())
        return QStringLiteral("%1 takes no --port").arg(name);
    if (withFile && positionals.size() != 1)
        return QStringLiteral("%1 needs exactly one file").arg(name);
    if (!withFile && !positionals.isEmpty())
        return QStringLiteral("%1 takes no file: %2").arg(name, positionals.first());
    if (o.command == CliOptions::Command::Read) {
        if (o.output.isEmpty())
            return QStringLiteral("read needs -o FILE.VMC");
        // "-p COM1 -p COM2 -o out.VMC" is rejected, while "-o out-{port}.VMC" gives one file per
        // port.
        if (o.ports.size() > 1 && !o.output.contains(PortPlaceholder))
            return QStringLiteral("read from several ports needs {port} in the -o file name");
    } else if (o.command == CliOptions::Command::Report) {
        // Compiled once; it matches .pdf, .htm or .html in any case. An empty output also fails,
        // so report always needs -o.
        static const QRegularExpression document(QStringLiteral("\\.(pdf|html?)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (!document.match(o.output).hasMatch())
            return QStringLiteral("report needs -o FILE.pdf or -o FILE.html");
    } else if (!o.output.isEmpty() && o.command != CliOptions::Command::Recipe) {
        return QStringLiteral("only read, report and recipe take -o");
    }
    if (o.yes && o.command != CliOptions::Command::Write && o.command != CliOptions::Command::Firmware)
        return QStringLiteral("only write and firmware take --yes");
    // --fast goes only with the commands that take ports.
    if (o.fast && !withPorts)
        return QStringLiteral("only read, write, diff and firmware take --fast");
    return checkRecipeOptions(o, recipe);
}

// A recipe option: nothing when `argument` is none; an empty text when it was taken, else the
// error.
template <class TakeValue>
std::optional<QString> takeRecipeOption(const QString &argument, TakeValue &takeValue, Recipe &r,
                                        Recipe::RadioCheck &radio, RecipeOptions &given)
{
    QString value;
    // Both helpers share `value`, so a failed conversion can quote the text the user gave.
    auto number = [&](const char *option, int *target) -> QString {
        if (!takeValue(&value))
            return QStringLiteral("%1 needs a whole number").arg(QLatin1String(option));
        const std::optional<int> n = wholeNumber(value);
        if (!n)
            return QStringLiteral("%1 needs a whole number, not %2").arg(QLatin1String(option), value);
        *target = *n;
        return {};
    };
    auto path = [&](const char *option, QString *target) -> QString {
        if (!takeValue(target) || target->isEmpty())
            return QStringLiteral("%1 needs a file").arg(QLatin1String(option));
        return {};
    };
    QString error;
    if (argument == QLatin1String("--name")) {
        if (!takeValue(&r.name) || r.name.trimmed().isEmpty())
            error = QStringLiteral("--name needs a name");
        // The name is marked given even when its value is blank; the error returned then ends
        // parsing anyway.
        given.name = true;
    } else if (argument == QLatin1String("--firmware")) {
        error = path("--firmware", &r.firmwarePath);
    } else if (argument == QLatin1String("--config")) {
        error = path("--config", &r.configPath);
    } else if (argument == QLatin1String("--skip-same-firmware")) {
        r.skipSameFirmware = true;
    } else if (argument == QLatin1String("--retry-firmware")) {
        r.retryFirmware = true;
    } else if (argument == QLatin1String("--require-order")) {
        r.requireWorkOrder = true;
    } else if (argument == QLatin1String("--normal-timing")) {
        r.normalTiming = true;
    } else if (argument == QLatin1String("--rssi-min")) {
        error = number("--rssi-min", &radio.minDbm);
        given.rssiMin = true;
    } else if (argument == QLatin1String("--rssi-max")) {
        error = number("--rssi-max", &radio.maxDbm);
        given.rssiMax = true;
    } else if (argument == QLatin1String("--rssi-readings")) {
        error = number("--rssi-readings", &radio.readings);
        given.rssiReadings = true;
    } else if (argument == QLatin1String("--read-attempts")) {
        error = number("--read-attempts", &r.firstReadAttempts);
    } else if (argument == QLatin1String("--absence-s")) {
        bool ok = false;
        // A missing value leaves ok false. Accepted values lie in (0, 1e6] seconds, and NaN fails
        // !(seconds > 0). The result is rounded to milliseconds: 2.5 gives 2500, but 0.0004 gives
        // int(0.4 + 0.5) = 0.
        const double seconds = takeValue(&value) ? value.toDouble(&ok) : 0.0;
        if (!ok || !(seconds > 0) || seconds > 1e6)
            error = QStringLiteral("--absence-s needs a number of seconds");
        else
            r.absenceMs = int(seconds * 1000 + 0.5);
    } else {
        // Nothing was consumed and `given` is untouched, so the caller can report an unknown
        // option.
        return std::nullopt;
    }
    given.any = true;
    return error;
}

} // namespace

QString commandName(CliOptions::Command command)
{
    for (const auto &[text, c] : Commands) {
        if (c == command)
            return QLatin1String(text);
    }
    // Empty for a value that is not in the table.
    return {};
}

// Only a leading "/dev/" is dropped and every other character outside [A-Za-z0-9_.-] becomes "_".
// With the pattern "m-{port}.VMC", "/dev/ttyUSB0" gives "m-ttyUSB0.VMC", "usb:AB12" gives
// "m-usb_AB12.VMC" and "/dev/serial/by-id/x" gives "m-serial_by-id_x.VMC". Every placeholder is
// replaced, and a pattern without one is returned unchanged.
QString outputFileFor(const QString &pattern, const QString &port)
{
    QString safe = port;
    safe.replace(QRegularExpression(QStringLiteral("^/dev/")), QString());
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    QString name = pattern;
    return name.replace(PortPlaceholder, safe);
}

ParsedArguments parseArguments(const QStringList &arguments)
{
    ParsedArguments parsed;
    CliOptions &o = parsed.options;
    QStringList positionals;
    RecipeOptions recipe;
    Recipe::RadioCheck radio;
    bool commandSeen = false;
    bool optionsEnded = false;

    // Stores the message and returns the whole result, so `return fail(...)` ends parsing with the
    // options read so far still filled in.
    auto fail = [&parsed](const QString &text) {
        parsed.error = text;
        return parsed;
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        QString value;
        bool hasValue = false;
        // The name is split at the first '=', so "--name=a=b" gives the value "a=b", and "--port="
        // gives an empty value that the port check rejects.
        if (!optionsEnded && argument.startsWith(QLatin1String("--")) && argument.contains(QLatin1Char('='))) {
            value = argument.mid(argument.indexOf(QLatin1Char('=')) + 1);
            argument = argument.left(argument.indexOf(QLatin1Char('=')));
            hasValue = true;
        }
        // When there is no inline value, this takes the next argument whatever it looks like ("-o
        // --json" sets the output to "--json") and advances i, so the loop skips it.
        auto takeValue = [&](QString *target) {
            if (!hasValue) {
                if (i + 1 >= arguments.size())
                    return false;
                value = arguments.at(++i);
            }
            *target = value;
            return true;
        };

        // The first such word must be a command, so a leading "-" or file name is reported as an
        // unknown command. Any later one, "-" included, is a file.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            if (!commandSeen) {
                const std::optional<CliOptions::Command> command = commandNamed(argument);
                if (!command)
                    return fail(QStringLiteral("unknown command: %1").arg(argument));
                o.command = *command;
                commandSeen = true;
            } else {
                positionals << argument;
            }
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            // Help and version only set flags and parsing goes on, so an unknown option after
            // --help still returns an error.
            parsed.help = true;
        } else if (argument == QLatin1String("--version")) {
            parsed.version = true;
        } else if (argument == QLatin1String("--json")) {
            o.json = true;
        } else if (argument == QLatin1String("-y") || argument == QLatin1String("--yes")) {
            o.yes = true;
        } else if (argument == QLatin1String("--fast")) {
            o.fast = true;
        } else if (argument == QLatin1String("-p") || argument == QLatin1String("--port")) {
            QString port;
            if (!takeValue(&port) || port.isEmpty())
                return fail(QStringLiteral("--port needs a port: COM1..COM4, a device path or usb:SERIAL"));
            // Ports are compared as given: "COM1" twice fails, but "COM1" and "com1" are both
            // kept.
            if (o.ports.contains(port))
                return fail(QStringLiteral("port given twice: %1").arg(port));
            o.ports << port;
        } else if (argument == QLatin1String("-o") || argument == QLatin1String("--output")) {
            if (!takeValue(&o.output) || o.output.isEmpty())
                return fail(QStringLiteral("-o needs a file name"));
        } else if (argument == QLatin1String("--plan")) {
            if (!takeValue(&o.plan) || o.plan.isEmpty())
                return fail(QStringLiteral("--plan needs a plan file (*.VMA)"));
        } else if (argument == QLatin1String("--station")) {
            if (!takeValue(&o.station) || o.station.isEmpty())
                return fail(QStringLiteral("--station needs Master or Slave1..Slave4"));
        } else if (argument == QLatin1String("--force")) {
            o.force = true;
        } else if (const std::optional<QString> error = takeRecipeOption(argument, takeValue, o.recipe, radio, recipe)) {
            if (!error->isEmpty())
                return fail(*error);
        } else {
            return fail(QStringLiteral("unknown option: %1").arg(argument));
        }
    }
    // The radio check is attached only when a range bound was given. --rssi-readings alone never
    // attaches it and is rejected in checkRecipeOptions.
    if (recipe.rssiMin || recipe.rssiMax)
        o.recipe.radioCheck = radio;
    // Returned before any command check, so "--help" alone succeeds without a command.
    if (parsed.help || parsed.version)
        return parsed;
    if (!commandSeen)
        return fail(QStringLiteral("no command given"));
    // Only the first file is stored; checkCombination rejects extra files for every command.
    if (!positionals.isEmpty())
        o.file = positionals.first();
    if (const QString error = checkCombination(o, positionals, recipe); !error.isEmpty())
        return fail(error);
    return parsed;
}
