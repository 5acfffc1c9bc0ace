/*
 * Carries out the terminal commands that need no argument parsing of their own. It lists ports and
 * adapters, describes a firmware file, renders a configuration or plan report, and runs read,
 * write, diff and firmware on one or more modules. For module commands, runModuleCommand does
 * every check that can fail before any port is opened: it parses the ports, checks read's output
 * files, loads the file or plan and asks for confirmation. It then fills one ModuleJob::Work,
 * gives each port its own copy and starts one ModuleJob per port. A local event loop waits until
 * every job has finished, and the command returns the exit code of the first port, in the order
 * given, that did not succeed.
 */
#include "cli/Commands.h"

#include "cli/Console.h"
#include "cli/ModuleJob.h"
#include "cli/PortOutcome.h"
#include "core/link/PortTarget.h"
#include "core/config/NumberText.h"
#include "core/files/BoundedFile.h"
#include "core/files/ConfigFile.h"
#include "core/files/WholeFileSave.h"
#include "core/firmware/FirmwareFile.h"
#include "core/firmware/FirmwareLoad.h"
#include "core/firmware/FirmwareReport.h"
#include "core/firmware/FirmwareTexts.h"
#include "core/firmware/RowTable.h"
#include "core/firmware/UpdateTexts.h"
#include "core/link/DeviceConstants.h"
#include "core/link/PortNames.h"
#include "core/link/SerialChannel.h"
#include "core/link/SystemAdapterBackend.h"
#include "core/plan/PlanFile.h"
#include "core/plan/PlanTexts.h"
#include "core/report/ConfigReport.h"
#include "core/report/PlanReport.h"
#include "core/workflow/ConfigDocument.h"
#include "core/workflow/ConfigFileLoad.h"
#include "documents/ReportDocument.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QEventLoop>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A firmware file as loaded, together with the row table built from it; `rows` is built only when
// `error` is empty.
struct LoadedFirmware
{
    // Its `file` is what runModuleCommand hands to the jobs as `work.firmware`; runQvxInfo reads
    // its header even when `error` is set.
    FirmwareLoad load;
    RowTable rows;
    QString error; // empty: usable
};

// Loads the file with a report that the loader and the row builder share. It turns the load result
// into a refusal text with loadProblem and builds the rows only for a usable file. A refused file
// therefore still comes back with its load result, so the caller decides whether to show it or
// stop.
std::unique_ptr<LoadedFirmware> loadFirmware(const QString &path)
{
    auto loaded = std::make_unique<LoadedFirmware>();
    SilentFirmwareReport report;
    loaded->load = loadFirmwareFile(path, report);
    loaded->error = loadProblem(loaded->load, path);
    // Rows of a refused file are never built, so callers must check `error` before relying on the
    // row counts.
    if (loaded->error.isEmpty())
        loaded->rows.build(*loaded->load.file, report);
    return loaded;
}

// Each port's output file can be made, and no two ports share one: checked before any port is
// touched, so a mistyped name wakes no module. Empty when all can; else why not.
QString outputProblem(const CliOptions &options, const std::vector<PortTarget> &targets)
{
    // Output names already claimed by earlier ports, compared as exact strings.
    QStringList outputs;
    for (const PortTarget &target : targets) {
        // With the pattern "unit-{port}.VMC" and the ports COM1 and COM2 the names differ. A
        // pattern without "{port}" gives every port the same name, so the second port is refused
        // here.
        const QString output = outputFileFor(options.output, target.name);
        // The clash with an earlier port is tested first; only a new name is checked for whether
        // it can be saved.
        const QString problem = outputs.contains(output) ? QStringLiteral("two ports would save to it")
                                                         : wholeFileSaveProblem(output);
        if (!problem.isEmpty())
            return saveRefusedText(output, problem);
        outputs << output;
    }
    return {};
}

// Asks at the terminal; without one only --yes confirms.
bool confirmed(const CliOptions &options, const QString &question)
{
    // --yes skips both the question and the terminal test, which is what lets scripts run write
    // and firmware.
    if (options.yes)
        return true;
    // Without a terminal there is no one to answer, so the command refuses instead of reading a
    // line from a pipe.
    if (!Console::stdinIsTerminal()) {
        Console::printError(QStringLiteral("%1 changes the module: confirm at a terminal or give --yes")
                                .arg(commandName(options.command)));
        return false;
    }
    std::fprintf(stderr, "%s [y/N] ", qUtf8Printable(question));
    std::fflush(stderr);
    QTextStream in(stdin);
    // The answer is trimmed and lower-cased. Only "y", "yes", "j" and "ja" confirm, so an empty
    // line (the default N) or end of input refuses.
    const QString answer = in.readLine().trimmed().toLower();
    const bool yes = answer == QLatin1String("y") || answer == QLatin1String("yes") || answer == QLatin1String("j")
        || answer == QLatin1String("ja");
    if (!yes)
        Console::printError(QStringLiteral("not confirmed, nothing was done"));
    return yes;
}

} // namespace

// Probes COM1 to COM4 by opening and closing each mapped device, then lists the USB adapters whose
// serial number carries the adapter prefix. It returns Ok whatever it finds.
int runPorts(Console &console)
{
    for (int n = 1; n <= 4; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        const QString device = systemPortName(name);
        // The mapping given returns its argument unchanged, so the channel opens exactly the
        // device that systemPortName already resolved.
        SerialChannel probe([](const QString &port) { return port; });
        probe.setPortName(device);
        // Opening is the whole test: the error string is kept only when the open fails, and the
        // port is closed again at once.
        const bool available = probe.open();
        const QString reason = available ? QString() : probe.errorString();
        probe.close();
        if (console.json()) {
            console.printJson({{QStringLiteral("port"), name},
                               {QStringLiteral("device"), device},
                               {QStringLiteral("available"), available},
                               {QStringLiteral("reason"), reason}});
        } else {
            // Negative field widths pad on the right, giving left-aligned columns 6 and 20
            // characters wide.
            console.printLine(QStringLiteral("%1  %2  %3").arg(name, -6).arg(device, -20).arg(
                available ? QStringLiteral("available") : QStringLiteral("not available (%1)").arg(reason)));
        }
    }
    SystemAdapterBackend adapters;
    int found = 0;
    for (const QString &serial : adapters.serialNumbers()) {
        // Serial numbers without the adapter prefix are skipped and not counted in `found`.
        if (!serial.startsWith(QLatin1String(Device::AdapterPrefix)))
            continue;
        ++found;
        const QString device = adapters.devicePath(serial);
        if (console.json()) {
            console.printJson({{QStringLiteral("port"), QStringLiteral("usb:") + serial},
                               {QStringLiteral("serialNumber"), serial},
                               {QStringLiteral("device"), device}});
        } else {
            console.printLine(QStringLiteral("%1  %2  USB adapter").arg(QStringLiteral("usb:") + serial, -6).arg(device, -20));
        }
    }
    // The "none found" line is for text output only; in JSON mode no adapter simply means no
    // adapter objects.
    if (!console.json() && found == 0)
        console.printLine(QStringLiteral("no USB adapter found"));
    return ExitCode::Ok;
}

// Shows a firmware file's header and row counts whenever the file could be read, even when it is
// refused. The exit code depends only on the refusal text: Ok when it is empty, otherwise
// FileRefused.
int runQvxInfo(const CliOptions &options, Console &console)
{
    const std::unique_ptr<LoadedFirmware> loaded = loadFirmware(options.file);
    QJsonObject info{{QStringLiteral("file"), options.file}};
    if (loaded->load.read()) {
        const FirmwareFile &file = *loaded->load.file;
        int pages = 0;
        for (const FirmwareRow &row : loaded->rows.rows())
            pages += row.toWrite && row.erasesPage ? 1 : 0;
        // Only the WrongChecksum refusal turns this to "bad"; a file refused for any other reason
        // still reports a good checksum.
        const bool checksumGood = file.refusal() != FirmwareFile::Refusal::WrongChecksum;
        info.insert(QStringLiteral("device"), file.deviceText());
        info.insert(QStringLiteral("version"), file.versionText());
        info.insert(QStringLiteral("issued"), file.releaseDateText());
        info.insert(QStringLiteral("startAddress"), QStringLiteral("0x") + hexText(file.startAddress(), 4));
        // The address count is halved: 4096 addresses are shown as 2048 instructions.
        info.insert(QStringLiteral("instructions"), file.addressCount() / 2);
        info.insert(QStringLiteral("rows"), loaded->rows.rowCount());
        info.insert(QStringLiteral("rowsToWrite"), loaded->rows.rowsToWrite());
        info.insert(QStringLiteral("pagesToErase"), pages);
        info.insert(QStringLiteral("checksum"), checksumGood ? QStringLiteral("good") : QStringLiteral("bad"));
        if (!console.json()) {
            console.printLine(QStringLiteral("device:         %1").arg(file.deviceText()));
            console.printLine(QStringLiteral("version:        %1").arg(file.versionText()));
            console.printLine(QStringLiteral("issued:         %1").arg(file.releaseDateText()));
            console.printLine(QStringLiteral("start address:  0x%1").arg(hexText(file.startAddress(), 4)));
            console.printLine(QStringLiteral("instructions:   %1").arg(file.addressCount() / 2));
            console.printLine(QStringLiteral("rows to write:  %1 of %2").arg(loaded->rows.rowsToWrite()).arg(loaded->rows.rowCount()));
            console.printLine(QStringLiteral("pages to erase: %1").arg(pages));
            console.printLine(QStringLiteral("checksum:       %1").arg(checksumGood ? "good" : "bad"));
        }
    }
    const int exitCode = loaded->error.isEmpty() ? ExitCode::Ok : ExitCode::FileRefused;
    info.insert(QStringLiteral("outcome"), outcomeName(exitCode));
    info.insert(QStringLiteral("message"), loaded->error);
    // JSON mode puts everything, including the refusal, into one object on standard output. Text
    // mode prints the details first and the refusal last, on standard error.
    if (console.json())
        console.printJson(info);
    else if (!loaded->error.isEmpty())
        Console::printError(loaded->error);
    return exitCode;
}

namespace {
// The report of an installation plan, or empty with the reason in `error`.
std::optional<QString> planReport(const QString &file, QString *error)
{
    // Loads the plan and, on failure, puts the load-failed text in front of the loader's reason in
    // `*error`.
    const std::optional<InstallationPlan> plan = PlanFile::load(file, error);
    if (!plan) {
        *error = PlanTexts::LoadFailed + QStringLiteral(": ") + *error;
        return std::nullopt;
    }
    // The report is named by the file's name without its folder and dated with today's date.
    return planReportHtml(*plan, QFileInfo(file).fileName(), QDate::currentDate());
}

// A plan is known by its name, or by its first line whatever its file is called.
bool isPlanFile(const QString &file)
{
    // A ".vma" suffix in any letter case is enough. Any other name is read up to
    // PlanFile::MaxBytes and tested by its content. An unreadable file is not taken as a plan, so
    // the configuration loader reports why it cannot be read.
    if (QFileInfo(file).suffix().compare(QLatin1String("vma"), Qt::CaseInsensitive) == 0)
        return true;
    const BoundedFile bytes = readBoundedFile(file, PlanFile::MaxBytes);
    return bytes.ok() && PlanFile::looksLikePlan(bytes.bytes);
}
} // namespace

// Renders the report of a plan or a configuration file to HTML and saves it as PDF or HTML,
// depending on the output name. Every load or save failure exits with FileRefused.
int runReport(const CliOptions &options, Console &console)
{
    QString error;
    QString html;
    if (isPlanFile(options.file)) {
        const std::optional<QString> report = planReport(options.file, &error);
        if (!report) {
            Console::printError(error);
            return ExitCode::FileRefused;
        }
        html = *report;
    } else {
        const std::optional<ConfigWords> image = loadConfigurationFile(options.file, &error);
        if (!image) {
            // As "Laden" tells it, with the reason.
            Console::printError(ConfigFile::LoadFailed + QStringLiteral(": ") + error);
            return ExitCode::FileRefused;
        }
        ConfigDocument document;
        // The report takes the image and outputs from a ConfigDocument that has been given the
        // loaded image, not from the raw words.
        document.takeImage(*image);
        const ReportInput input{QFileInfo(options.file).fileName(), QDate::currentDate(), document.configImage(),
                                document.outputs(), std::nullopt, QString()};
        html = configReportHtml(input);
    }
    // Only a ".pdf" ending, in any letter case, makes a PDF; every other name gets the HTML as
    // UTF-8 bytes.
    const bool pdf = options.output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    const bool saved = pdf ? writeReportPdf(html, options.output, &error)
                           : saveWholeFile(options.output, html.toUtf8(), &error);
    if (!saved) {
        Console::printError(saveRefusedText(options.output, error));
        return ExitCode::FileRefused;
    }
    if (console.json())
        console.printJson({{QStringLiteral("file"), options.file}, {QStringLiteral("report"), options.output},
                           {QStringLiteral("outcome"), outcomeName(ExitCode::Ok)}});
    else
        console.printLine(QStringLiteral("report saved to %1").arg(options.output));
    return ExitCode::Ok;
}

// Checks run in a fixed order so that a wrong port, an unusable output name, a bad file or plan,
// or a refused confirmation stops the command before any module is touched. Ports and station
// names given wrongly exit with Usage; files that cannot be read or saved exit with FileRefused.
int runModuleCommand(const CliOptions &options, Console &console)
{
    std::vector<PortTarget> targets;
    for (const QString &port : options.ports) {
        QString error;
        const PortTarget target = PortTarget::parse(port, &error);
        // The first port that cannot be parsed ends the command; ports after it are not examined.
        if (!error.isEmpty()) {
            Console::printError(error);
            return ExitCode::Usage;
        }
        targets.push_back(target);
    }

    // Only read writes files per port, so only read has its output names checked beforehand.
    if (options.command == CliOptions::Command::Read) {
        if (const QString problem = outputProblem(options, targets); !problem.isEmpty()) {
            Console::printError(problem);
            return ExitCode::FileRefused;
        }
    }

    ModuleJob::Work work;
    work.command = options.command;
    work.fast = options.fast;
    // The confirmation names the file unless a plan's station is written, in which case `what` is
    // replaced below.
    QString what = options.file; // what the confirmation names
    if (!options.plan.isEmpty()) {
        QString error;
        const std::optional<InstallationPlan> plan = PlanFile::load(options.plan, &error);
        if (!plan) {
            Console::printError(error);
            return ExitCode::FileRefused;
        }
        // Held through a shared pointer, so every port's copy of `work` refers to one plan.
        work.plan = std::make_shared<const InstallationPlan>(*plan);
        work.force = options.force;
        if (options.command == CliOptions::Command::Write) {
            const int role = *roleNamed(options.station);
            if (!plan->has(role)) {
                Console::printError(QStringLiteral("%1 has no station %2").arg(options.plan, options.station));
                return ExitCode::Usage;
            }
            work.planRole = role;
            work.fileImage = writableImage(plan->station(role));
            what = QStringLiteral("%1 of %2").arg(options.station, options.plan);
        }
    } else if (options.command == CliOptions::Command::Write || options.command == CliOptions::Command::Diff) {
        QString error;
        const std::optional<ConfigWords> image = loadConfigurationFile(options.file, &error);
        if (!image) {
            Console::printError(error);
            return ExitCode::FileRefused;
        }
        work.fileImage = *image;
    } else if (options.command == CliOptions::Command::Firmware) {
        // A refused file touches no module, as in the window.
        const std::unique_ptr<LoadedFirmware> loaded = loadFirmware(options.file);
        if (!loaded->error.isEmpty()) {
            Console::printError(loaded->error);
            return ExitCode::FileRefused;
        }
        work.firmware = loaded->load.file;
        work.firmwareRows = loaded->rows.rowsToWrite();
    }

    // Only write and firmware change the module, so read and diff never ask.
    if (options.command == CliOptions::Command::Write || options.command == CliOptions::Command::Firmware) {
        const QString question = QStringLiteral("%1 %2 to %3?")
                                     .arg(options.command == CliOptions::Command::Write ? QStringLiteral("Write")
                                                                                        : QStringLiteral("Update the firmware from"),
                                          what, options.ports.join(QStringLiteral(", ")));
        // An answer of no exits with Usage, which is exit 2 in the help text.
        if (!confirmed(options, question))
            return ExitCode::Usage;
    }

    std::vector<std::unique_ptr<ModuleJob>> jobs;
    QEventLoop loop;
    // Counts jobs not yet finished; the finished handler quits the loop when it reaches zero.
    int open = int(targets.size());
    console.startProgress(options.ports);
    for (size_t i = 0; i < targets.size(); ++i) {
        // Each port gets its own copy of the work; the copies differ only in the output file named
        // after that port.
        ModuleJob::Work portWork = work;
        portWork.outputFile = outputFileFor(options.output, targets[i].name);
        auto job = std::make_unique<ModuleJob>(targets[i], portWork);
        // The job is the context object of both connections, so the handlers are dropped together
        // with their job.
        QObject::connect(job.get(), &ModuleJob::progress, job.get(),
                         [&console, i](const QString &text) { console.setProgress(int(i), text); });
        QObject::connect(job.get(), &ModuleJob::finished, job.get(), [&console, &open, &loop, i, j = job.get()] {
            console.setProgress(int(i), outcomeName(j->outcome().exitCode));
            if (--open == 0)
                loop.quit();
        });
        jobs.push_back(std::move(job));
    }
    // Every job is connected before any starts, so a job that finishes inside start() still lowers
    // `open`.
    for (auto &job : jobs)
        job->start();
    // If every job has already finished during start(), quit() came before exec(); without this
    // test the loop would wait forever.
    if (open > 0)
        loop.exec();
    console.endProgress();

    // The outcome lines' port column is as wide as the longest port as typed.
    int portColumn = 0;
    for (const QString &port : options.ports)
        portColumn = std::max(portColumn, int(port.size()));
    int exitCode = ExitCode::Ok;
    for (const auto &job : jobs) {
        console.printOutcome(job->outcome(), portColumn);
        // Keeps the first code other than Ok in port order. With COM1 Ok, COM2 timing out (1) and
        // COM3 failing verify (4), the command exits with 1.
        if (exitCode == ExitCode::Ok)
            exitCode = job->outcome().exitCode;
    }
    return exitCode;
}
