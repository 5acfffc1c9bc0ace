/*
 * Runs the "journal" subcommand, taking the arguments that follow the word journal.
 * parseJournalArguments checks the arguments and the journal's location before anything is opened.
 * runJournalCommand then either creates or upgrades the schema through changeSchema, or reads the
 * unit records since a given time and computes yield statistics. It can export the records as CSV,
 * JSON Lines or JUnit XML, then prints a text table or a single JSON object. Every failure after
 * parsing goes through refuse, which reports it in the console's format and exits with
 * FileRefused.
 */
#include "cli/JournalCommand.h"

#include "cli/ArgumentWalker.h"
#include "cli/Console.h"
#include "cli/PortOutcome.h"
#include "core/files/WholeFileSave.h"
#include "journal/CsvExport.h"
#include "journal/JournalConnection.h"
#include "journal/JournalLocation.h"
#include "journal/JournalSchema.h"
#include "journal/JournalReading.h"
#include "journal/JunitExport.h"
#include "journal/OpenHtfExport.h"
#include "journal/YieldStatistics.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Printed to standard output for --help, and to standard error after a usage error.
const char Usage[] = "velka-cli journal FILE|URL [--since DATE|DATETIME] [--json] [--export csv|jsonl|junit -o OUT]\n"
                     "       velka-cli journal init|migrate FILE|URL [--json]";

// Matches the exact lowercase names only, so "CSV" is refused as an unknown format.
std::optional<JournalArguments::Export> exportNamed(const QString &name)
{
    if (name == QLatin1String("csv"))
        return JournalArguments::Export::Csv;
    if (name == QLatin1String("jsonl"))
        return JournalArguments::Export::JsonLines;
    if (name == QLatin1String("junit"))
        return JournalArguments::Export::Junit;
    return std::nullopt;
}

// The format's display name for the "written as" message; None has no name.
QString exportName(JournalArguments::Export format)
{
    switch (format) {
    case JournalArguments::Export::Csv: return QStringLiteral("CSV");
    case JournalArguments::Export::JsonLines: return QStringLiteral("JSON Lines");
    case JournalArguments::Export::Junit: return QStringLiteral("JUnit XML");
    case JournalArguments::Export::None: break;
    }
    return {};
}

// Chooses the exporter for the format; None yields no bytes, and runJournalCommand only calls this
// when a format was given.
QByteArray exportBytes(JournalArguments::Export format, const QList<UnitRecord> &records)
{
    switch (format) {
    case JournalArguments::Export::Csv: return csvTable(records);
    case JournalArguments::Export::JsonLines: return openHtfJsonLines(records);
    case JournalArguments::Export::Junit: return junitXml(records);
    case JournalArguments::Export::None: break;
    }
    return {};
}

// Local time to the second, for the text table read by people.
QString localTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// UTC with milliseconds in ISO form, for the JSON output, so the value does not depend on the
// reader's time zone.
QString utcTime(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toUTC().toString(Qt::ISODateWithMs); }

// A share between 0 and 1 shown as a percentage with one decimal: 0.953 becomes "95.3 %".
QString percent(double share) { return QString::number(share * 100.0, 'f', 1) + QStringLiteral(" %"); }

// Joins code and text as "code: text". Either one stands alone when the other is empty, and both
// empty give an empty reason.
QString reasonOf(const FailureCount &f)
{
    if (f.reasonCode.isEmpty())
        return f.reasonText;
    return f.reasonText.isEmpty() ? f.reasonCode : QStringLiteral("%1: %2").arg(f.reasonCode, f.reasonText);
}

// Prints the statistics as aligned text: totals and yields, then failures, stations and slots,
// each in its own block.
void printTable(Console &console, const QString &file, const YieldStatistics &s)
{
    console.printLine(QStringLiteral("Journal           %1").arg(file));
    // With no units there is no period to show, so the table stops after the journal's name.
    if (s.units == 0) {
        console.printLine(QStringLiteral("Units             0 (no attempt in the period)"));
        return;
    }
    // The period in hours: 5 400 000 ms is 1.5 h.
    const double hours = double(s.periodEndMs - s.periodStartMs) / 3600000.0;
    console.printLine(QStringLiteral("Period            %1 to %2 (%3 h)")
                          .arg(localTime(s.periodStartMs), localTime(s.periodEndMs))
                          .arg(hours, 0, 'f', 1));
    QString units = QStringLiteral("Units             %1: PASS %2, FAIL %3, ERROR %4, ABORTED %5")
                        .arg(s.units)
                        .arg(s.pass)
                        .arg(s.fail)
                        .arg(s.error)
                        .arg(s.aborted);
    if (s.running > 0)
        units += QStringLiteral(" (%1 running)").arg(s.running);
    console.printLine(units);
    console.printLine(QStringLiteral("First-pass yield  %1 (%2 of %3 modules)")
                          .arg(percent(s.firstPassYield))
                          .arg(s.firstPassModules)
                          .arg(s.modules));
    console.printLine(QStringLiteral("Final yield       %1 (%2 of %3 modules)")
                          .arg(percent(s.finalYield))
                          .arg(s.finalPassModules)
                          .arg(s.modules));
    console.printLine(QStringLiteral("Units per hour    %1").arg(s.unitsPerHour, 0, 'f', 1));
    console.printLine(QStringLiteral("Time per unit     %1 s").arg(s.meanUnitSeconds, 0, 'f', 1));

    if (!s.failures.isEmpty()) {
        // Starts at 4, the width of the "step" header, so that header and rows line up even when
        // every step name is shorter.
        int stepWidth = 4;
        for (const FailureCount &f : s.failures)
            stepWidth = std::max(stepWidth, int(f.step.size()));
        console.printLine(QString());
        console.printLine(QStringLiteral("Failures by step and reason"));
        // A negative width pads on the right; the same width is used in the header and in every
        // row.
        console.printLine(QStringLiteral("  count  %1  reason").arg(QStringLiteral("step"), -stepWidth));
        for (const FailureCount &f : s.failures)
            console.printLine(QStringLiteral("  %1  %2  %3").arg(f.count, 5).arg(f.step, -stepWidth).arg(reasonOf(f)));
    }

    // 7 is the width of the "station" header.
    int stationWidth = 7;
    for (const StationCount &station : s.stationCounts)
        stationWidth = std::max(stationWidth, int(station.station.size()));
    console.printLine(QString());
    console.printLine(QStringLiteral("Per station"));
    console.printLine(QStringLiteral("  %1  units   PASS   FAIL  ERROR/ABORTED  first-pass    final")
                          .arg(QStringLiteral("station"), -stationWidth));
    for (const StationCount &station : s.stationCounts)
        console.printLine(QStringLiteral("  %1  %2  %3  %4  %5  %6  %7")
                              .arg(station.station, -stationWidth)
                              .arg(station.units, 5)
                              .arg(station.pass, 5)
                              .arg(station.fail, 5)
                              .arg(station.errors, 13)
                              .arg(percent(station.firstPassYield), 10)
                              .arg(percent(station.finalYield), 7));

    // 4 is the width of the "slot" header.
    int slotWidth = 4;
    for (const SlotCount &slot : s.slotCounts)
        slotWidth = std::max(slotWidth, int(slot.slot.size()));
    console.printLine(QString());
    console.printLine(QStringLiteral("Per slot"));
    console.printLine(QStringLiteral("  %1  units   PASS   FAIL  ERROR/ABORTED").arg(QStringLiteral("slot"), -slotWidth));
    for (const SlotCount &slot : s.slotCounts)
        console.printLine(QStringLiteral("  %1  %2  %3  %4  %5")
                              .arg(slot.slot, -slotWidth)
                              .arg(slot.units, 5)
                              .arg(slot.pass, 5)
                              .arg(slot.fail, 5)
                              .arg(slot.errors, 13));
}

// The same statistics as printTable, as one JSON object. "since" is JSON null when no --since was
// given, and all times are in UTC.
QJsonObject statisticsObject(const QString &file, const JournalArguments &a, const YieldStatistics &s)
{
    QJsonArray failures;
    for (const FailureCount &f : s.failures)
        failures.append(QJsonObject{{QStringLiteral("step"), f.step},
                                    {QStringLiteral("reasonCode"), f.reasonCode},
                                    {QStringLiteral("reasonText"), f.reasonText},
                                    {QStringLiteral("count"), f.count}});
    QJsonArray perSlot;
    for (const SlotCount &slot : s.slotCounts)
        perSlot.append(QJsonObject{{QStringLiteral("slot"), slot.slot},
                                 {QStringLiteral("units"), slot.units},
                                 {QStringLiteral("pass"), slot.pass},
                                 {QStringLiteral("fail"), slot.fail},
                                 {QStringLiteral("errors"), slot.errors}});
    QJsonArray perStation;
    for (const StationCount &station : s.stationCounts)
        perStation.append(QJsonObject{{QStringLiteral("station"), station.station},
                                      {QStringLiteral("units"), station.units},
                                      {QStringLiteral("pass"), station.pass},
                                      {QStringLiteral("fail"), station.fail},
                                      {QStringLiteral("errors"), station.errors},
                                      {QStringLiteral("modules"), station.modules},
                                      {QStringLiteral("firstPassYield"), station.firstPassYield},
                                      {QStringLiteral("finalYield"), station.finalYield}});
    return QJsonObject{
        {QStringLiteral("journal"), file},
        {QStringLiteral("outcome"), outcomeName(ExitCode::Ok)},
        {QStringLiteral("since"), a.sinceMs ? QJsonValue(utcTime(*a.sinceMs)) : QJsonValue()},
        {QStringLiteral("periodStart"), utcTime(s.periodStartMs)},
        {QStringLiteral("periodEnd"), utcTime(s.periodEndMs)},
        {QStringLiteral("units"), s.units},
        {QStringLiteral("pass"), s.pass},
        {QStringLiteral("fail"), s.fail},
        {QStringLiteral("error"), s.error},
        {QStringLiteral("aborted"), s.aborted},
        {QStringLiteral("running"), s.running},
        {QStringLiteral("modules"), s.modules},
        {QStringLiteral("firstPassModules"), s.firstPassModules},
        {QStringLiteral("finalPassModules"), s.finalPassModules},
        {QStringLiteral("firstPassYield"), s.firstPassYield},
        {QStringLiteral("finalYield"), s.finalYield},
        {QStringLiteral("unitsPerHour"), s.unitsPerHour},
        {QStringLiteral("meanUnitSeconds"), s.meanUnitSeconds},
        {QStringLiteral("failures"), failures},
        {QStringLiteral("slots"), perSlot},
        {QStringLiteral("stations"), perStation},
    };
}

// Reports a failure in the console's format: in JSON mode one object on standard output, otherwise
// the message on standard error. It always returns FileRefused.
int refuse(Console &console, const QString &file, const QString &message)
{
    if (console.json())
        console.printJson(QJsonObject{{QStringLiteral("journal"), file},
                                      {QStringLiteral("outcome"), outcomeName(ExitCode::FileRefused)},
                                      {QStringLiteral("message"), message}});
    else
        Console::printError(message);
    return ExitCode::FileRefused;
}

// init and migrate: the journal made or brought up to date, or why not.
int changeSchema(Console &console, JournalArguments::Action action, const JournalLocation &location)
{
    const QString name = location.displayName();
    // Only a local file has these checks: migrate needs an existing file, and both actions make
    // the folder, since mkpath also succeeds for a folder that exists.
    if (!location.isServer()) {
        const QFileInfo file(location.path);
        if (action == JournalArguments::Action::Migrate && !file.exists())
            return refuse(console, name, QStringLiteral("the journal %1 cannot be migrated: no such file").arg(name));
        if (!QDir().mkpath(file.absolutePath()))
            return refuse(console, name, QStringLiteral("the folder %1 cannot be made").arg(file.absolutePath()));
    }
    JournalConnection connection(location, JournalConnection::Access::ReadWrite, {});
    QString error;
    int before = 0;
    // Refused is the starting value, so a connection that fails to open lands in the Refused case
    // with the open's error text.
    JournalSchema::Found found = JournalSchema::Found::Refused;
    if (connection.open(&error))
        found = JournalSchema::inspect(connection, &error, &before);
    // Driver messages can span several lines; simplified() keeps the refusal on one line.
    error = error.simplified();
    const bool init = action == JournalArguments::Action::Init;
    // Names and URLs go in with one arg() call: a socket's folder in a URL holds %2F.
    const QString version = QString::number(JournalSchema::Version);
    QString message;
    switch (found) {
    case JournalSchema::Found::Refused:
        // Reports the action that was asked for ("made" or "migrated") with the reason from the
        // open or the inspection.
        return refuse(console, name, QStringLiteral("the journal %1 cannot be %2: %3")
                                         .arg(name, init ? QStringLiteral("made") : QStringLiteral("migrated"), error));
    case JournalSchema::Found::Empty:
        // A migrate of an empty database is refused, and the message points to init; the single
        // arg() fills both %1.
        if (!init)
            return refuse(console, name, QStringLiteral("%1 holds no journal to migrate: velka-cli journal init %1").arg(name));
        // The connection is made durable before the tables are created; if either step fails, the
        // journal is reported as not made.
        if (!connection.makeDurable(&error) || !JournalSchema::create(connection, &error))
            return refuse(console, name, QStringLiteral("the journal %1 cannot be made: %2").arg(name, error));
        message = QStringLiteral("made the journal %1 (schema version %2)").arg(name, version);
        break;
    case JournalSchema::Found::Older:
        // init does not touch an older journal; the refusal names the version found and the
        // migrate command to run.
        if (init)
            return refuse(console, name, QStringLiteral("%1 holds a journal of schema version %2 already: "
                                                        "velka-cli journal migrate %1 brings it up to date")
                                             .arg(name, QString::number(before)));
        if (!JournalSchema::migrate(connection, &error))
            return refuse(console, name, QStringLiteral("the journal %1 cannot be migrated: %2").arg(name, error));
        message = QStringLiteral("brought the journal %1 from schema version %2 to %3")
                      .arg(name, QString::number(before), version);
        break;
    // A current journal is a success for both init and migrate, with nothing written.
    case JournalSchema::Found::Journal:
        message = QStringLiteral("the journal %1 is up to date (schema version %2): nothing changed").arg(name, version);
        break;
    }
    if (console.json())
        console.printJson(QJsonObject{{QStringLiteral("journal"), name},
                                      {QStringLiteral("outcome"), outcomeName(ExitCode::Ok)},
                                      {QStringLiteral("schemaVersion"), JournalSchema::Version},
                                      {QStringLiteral("message"), message}});
    else
        console.printLine(message);
    return ExitCode::Ok;
}

} // namespace

// Turns a --since value into milliseconds since the epoch, read as local time. The pattern first
// limits the text to three shapes. A text of the right shape but an impossible date or time fails
// the parse below and also yields nullopt.
std::optional<qint64> parseSince(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(T\\d{2}:\\d{2}(:\\d{2})?)?$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    QDateTime local;
    // The length tells the allowed shapes apart: 10 is a date alone, taken from the start of that
    // day; 16 adds hours and minutes; 19 adds seconds.
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            local = date.startOfDay();
    } else {
        local = QDateTime::fromString(text, text.size() == 16 ? QStringLiteral("yyyy-MM-ddTHH:mm")
                                                              : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    if (!local.isValid())
        return std::nullopt;
    return local.toMSecsSinceEpoch();
}

// Walks the arguments and stops at the first error. Words that are not options are collected as
// files. Once the walk is done it settles the action, checks that there is exactly one journal,
// that its location parses, and that --export and -o come together.
JournalArguments parseJournalArguments(const QStringList &arguments)
{
    JournalArguments a;
    QStringList files;
    bool exportGiven = false;
    ArgumentWalker walk(arguments);
    while (a.error.isEmpty() && walk.next()) {
        const QString &argument = walk.current();
        QString value;
        if (!walk.isOption()) {
            files << argument;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            a.help = true;
        } else if (argument == QLatin1String("--json")) {
            a.json = true;
        } else if (argument == QLatin1String("--since")) {
            if (!walk.takeValue(&value))
                a.error = QStringLiteral("--since needs a date: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]");
            else if (!(a.sinceMs = parseSince(value)))
                a.error = QStringLiteral("--since needs a date: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], not %1").arg(value);
        } else if (argument == QLatin1String("--export")) {
            exportGiven = true;
            // A missing value and an unknown format name get the same error.
            const std::optional<JournalArguments::Export> format =
                walk.takeValue(&value) ? exportNamed(value) : std::nullopt;
            if (!format)
                a.error = QStringLiteral("--export needs csv, jsonl or junit");
            else
                a.exportFormat = *format;
        } else if (argument == QLatin1String("-o") || argument == QLatin1String("--output")) {
            // -o followed by an empty value is refused just like -o without one.
            if (!walk.takeValue(&a.output) || a.output.isEmpty())
                a.error = QStringLiteral("-o needs a file");
        } else {
            a.error = QStringLiteral("unknown option: %1").arg(argument);
        }
    }
    // Help returns before the file checks, so "journal --help" needs no journal.
    if (!a.error.isEmpty() || a.help)
        return a;
    // init and migrate come first; a journal file of that name is written ./init.
    QString command = QStringLiteral("journal");
    if (!files.isEmpty() && (files.first() == u"init" || files.first() == u"migrate")) {
        a.action = files.first() == u"init" ? JournalArguments::Action::Init : JournalArguments::Action::Migrate;
        command += QLatin1Char(' ') + files.takeFirst();
        // init and migrate change the schema and report nothing, so they take none of the report
        // options.
        if (a.sinceMs || exportGiven || !a.output.isEmpty()) {
            a.error = QStringLiteral("%1 takes no --since, --export or -o").arg(command);
            return a;
        }
    }
    QString locationError;
    // Exactly one journal: two files give "takes one journal, not 2".
    if (files.size() != 1)
        a.error = files.isEmpty() ? QStringLiteral("%1 needs a journal: a file or a postgresql:// URL").arg(command)
                                  : QStringLiteral("%1 takes one journal, not %2").arg(command).arg(files.size());
    else if (!parseJournalLocation(files.first(), &locationError))
        a.error = locationError;
    else if (exportGiven && a.output.isEmpty())
        a.error = QStringLiteral("--export needs -o FILE");
    else if (!exportGiven && !a.output.isEmpty())
        a.error = QStringLiteral("-o needs --export csv, jsonl or junit");
    else
        a.file = files.first();
    return a;
}

// Usage errors exit with Usage before a console is made. init and migrate go to changeSchema. A
// report reads the records, computes the statistics, writes any export first and prints last, so a
// failed export prints no statistics.
int runJournalCommand(const QStringList &argumentsAfterTheWordJournal)
{
    const JournalArguments a = parseJournalArguments(argumentsAfterTheWordJournal);
    if (a.help) {
        // Help goes to standard output and exits with Ok; errors and the usage go to standard
        // error.
        std::printf("Usage: %s\n", Usage);
        return ExitCode::Ok;
    }
    if (!a.error.isEmpty()) {
        Console::printError(a.error);
        std::fprintf(stderr, "Usage: %s\nTry 'velka-cli --help'.\n", Usage);
        return ExitCode::Usage;
    }

    Console console(a.json);
    QString error;
    // This parse cannot fail for a file that parseJournalArguments accepted; value_or only
    // supplies a default.
    const JournalLocation location = parseJournalLocation(a.file, &error).value_or(JournalLocation());
    if (a.action != JournalArguments::Action::Report)
        return changeSchema(console, a.action, location);
    const std::optional<QList<UnitRecord>> records = JournalReading::readJournal(a.file, a.sinceMs, &error);
    if (!records)
        return refuse(console, a.file, QStringLiteral("the journal %1 cannot be read: %2").arg(a.file, error));
    // The period runs from --since (or open at the start) to now, which gives the hours and units
    // per hour.
    const YieldStatistics statistics = yieldStatistics(*records, YieldPeriod{a.sinceMs, QDateTime::currentMSecsSinceEpoch()});

    QString exported;
    if (a.exportFormat != JournalArguments::Export::None) {
        if (!saveWholeFile(a.output, exportBytes(a.exportFormat, *records), &error))
            return refuse(console, a.file, saveRefusedText(a.output, error));
        // Only the spreadsheet lists attempts still running; the test records wait for their end.
        const int count = a.exportFormat == JournalArguments::Export::Csv ? statistics.units
                                                                          : statistics.units - statistics.running;
        exported = QStringLiteral("%1 attempts written as %2 to %3").arg(count).arg(exportName(a.exportFormat), a.output);
    }

    if (console.json()) {
        QJsonObject object = statisticsObject(a.file, a, statistics);
        if (!exported.isEmpty())
            object.insert(QStringLiteral("exported"), a.output);
        console.printJson(object);
    } else {
        printTable(console, a.file, statistics);
        if (!exported.isEmpty()) {
            console.printLine(QString());
            console.printLine(exported);
        }
    }
    return ExitCode::Ok;
}
