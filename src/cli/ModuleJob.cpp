/*
 * Runs one command against the module on one port (read, write, diff or firmware update) and turns
 * the result into one outcome: an exit code, a message and a JSON object of values. start checks
 * that the port opens, then either takes the firmware path or connects the configuration
 * workflow's signals and starts the matching request. Each finished handler adds values and calls
 * finish, which runs only once, stops both timers, ends the update or abandons the workflow, and
 * emits finished. Two single-shot timers end the job as a communication failure: the overall
 * watchdog, and for firmware the wait for the bootloader's start window.
 */
#include "cli/ModuleJob.h"

#include "core/config/SystemData.h"
#include "core/files/ConfigFile.h"
#include "core/files/WholeFileSave.h"
#include "core/firmware/UpdateTexts.h"
#include "core/link/Channel.h"
#include "core/link/LinkTexts.h"
#include "core/plan/ModuleInPlan.h"
#include "core/session/ModuleSession.h"
#include "core/workflow/WorkflowTexts.h"

#include <QDate>
#include <QJsonArray>

namespace {

// Overall limits: far beyond what a working module needs, so only a hang reaches them.
constexpr int ReadLimitMs = 20000;
constexpr int WriteLimitMs = 40000;
// The firmware limit grows with the file: 100 rows give 60000 + 6000 × 100 = 660000 ms.
constexpr int FirmwareBaseLimitMs = 60000;
constexpr int FirmwarePerRowMs = 6000;
// The bootloader's start window must open this long after the boot command at the latest.
constexpr int BootloaderWaitMs = 20000;

// Workflow steps turned into progress words; any other step gives an empty text, and onStep then
// emits nothing.
QString stepText(ConfigWorkflow::Step step)
{
    switch (step) {
    case ConfigWorkflow::Step::Reading:
    // A comparison reads the module, so it is reported as reading too.
    case ConfigWorkflow::Step::Comparing: return QStringLiteral("reading");
    case ConfigWorkflow::Step::ReadingBeforeWrite: return QStringLiteral("reading before write");
    case ConfigWorkflow::Step::RequestingWrite: return QStringLiteral("writing");
    case ConfigWorkflow::Step::Verifying: return QStringLiteral("verifying");
    case ConfigWorkflow::Step::Restarting: return QStringLiteral("restarting");
    default: return {};
    }
}

} // namespace

// The session is built on the line's channel and m_clock, which the header declares before
// m_session, so both exist by the time it is made.
ModuleJob::ModuleJob(const PortTarget &target, const Work &work, QObject *parent)
    : QObject(parent)
    , m_target(target)
    , m_work(work)
    , m_line(openableChannel(target))
    , m_session(std::make_unique<ModuleSession>(*m_line.channel, m_clock))
{
    m_outcome.port = target.name;
    if (work.fast)
        m_session->setReplyTiming(ReplyTiming::WhenComplete);
    // Each timer fires at most once, and finish is the only way the job ends.
    m_watchdog.setSingleShot(true);
    m_bootloaderWatch.setSingleShot(true);
    // A watchdog time-out ends the job as a communication failure whatever step is running.
    connect(&m_watchdog, &QTimer::timeout, this, [this] { finish(ExitCode::CommunicationFailed, LinkTexts::Timeout); });
    connect(&m_bootloaderWatch, &QTimer::timeout, this, [this] {
        finish(ExitCode::CommunicationFailed, UpdateTexts::NoConnection.trimmed());
    });
    // Session log entries are gathered into the outcome's "log" array.
    connect(m_session.get(), &ModuleSession::logged, this, [this](const LogEntry &entry) { addLogLine(entry.text); });
}

ModuleJob::~ModuleJob() = default;

void ModuleJob::start()
{
    // Seconds are counted from start, not from construction.
    m_elapsed.start();
    m_outcome.values.insert(QStringLiteral("device"), m_target.device);
    // A port that is not there is told by its own reason, before any request.
    if (!m_line.channel->open()) {
        finish(ExitCode::CommunicationFailed, openFailure(m_target, *m_line.channel));
        return;
    }
    // Opening only tests the port; it is closed again before any work begins.
    m_line.channel->close();

    // The firmware path never connects the configuration workflow's signals.
    if (m_work.command == CliOptions::Command::Firmware) {
        startFirmware();
        return;
    }
    ConfigWorkflow &configuration = m_session->configuration();
    // Signals are connected before any request starts, so no result is missed.
    connect(&configuration, &ConfigWorkflow::stepChanged, this, &ModuleJob::onStep);
    connect(&configuration, &ConfigWorkflow::readFinished, this, &ModuleJob::readFinished);
    connect(&configuration, &ConfigWorkflow::writeFinished, this, &ModuleJob::writeFinished);
    connect(&configuration, &ConfigWorkflow::compareFinished, this, &ModuleJob::compareFinished);

    ConfigDocument &document = m_session->document();
    switch (m_work.command) {
    case CliOptions::Command::Write: {
        // A planned write also reads the module first, so its limit is 40000 + 20000 = 60000 ms.
        m_watchdog.start(WriteLimitMs + (m_work.planRole >= 0 ? ReadLimitMs : 0));
        // The command was confirmed as a whole before it began.
        document.takeImage(m_work.fileImage);
        const QDate today = QDate::currentDate();
        // The year is kept as two digits: 2026 becomes 26.
        m_session->setProgrammingDate({today.day(), today.month(), today.year() % 100});
        if (m_work.planRole >= 0) {
            // A station of a plan goes only into a module of its role and system: look first.
            m_checkingStation = true;
            // Its end comes to compareFinished, which hands it to stationChecked because of
            // m_checkingStation.
            configuration.compareWithModule();
        } else {
            configuration.writeConfiguration();
        }
        break;
    }
    case CliOptions::Command::Diff:
        // The same comparison as the window's: the module's image as read against what a
        // write of the file would send.
        m_watchdog.start(ReadLimitMs);
        document.takeImage(m_work.fileImage);
        configuration.compareWithModule();
        break;
    default:
        // Any other command is a read.
        m_watchdog.start(ReadLimitMs);
        configuration.readConfiguration();
        break;
    }
}

void ModuleJob::onStep(ConfigWorkflow::Step step)
{
    const QString text = stepText(step);
    if (!text.isEmpty())
        emit progress(text);
}

void ModuleJob::communicationFailed(const OperationEnd &end)
{
    finish(ExitCode::CommunicationFailed, WorkflowTexts::CommunicationError + QStringLiteral(": ") + end.text);
}

// The checksum is "ok" only when the checksum computed over the image equals the image's own
// checksum word.
void ModuleJob::addModuleValues(const ConfigWords &image, const FirmwareVersion &version)
{
    const SystemData data = systemData(image, version);
    QJsonObject &v = m_outcome.values;
    v.insert(QStringLiteral("firmware"), data.firmware);
    v.insert(QStringLiteral("serialNumber"), data.serial);
    v.insert(QStringLiteral("dateCode"), data.dateCode);
    v.insert(QStringLiteral("customer"), data.customer);
    v.insert(QStringLiteral("lastConfiguration"), data.lastConfiguration.trimmed());
    v.insert(QStringLiteral("programmingCounter"), int(image[Word::Counter]));
    const bool checksumOk = imageChecksum(image) == image[Word::Checksum];
    v.insert(QStringLiteral("imageChecksum"), checksumOk ? QStringLiteral("ok") : QStringLiteral("bad"));
}

void ModuleJob::readFinished(const ReadResult &result)
{
    // A failed read writes no file.
    if (!result.end.succeeded()) {
        communicationFailed(result.end);
        return;
    }
    addModuleValues(result.image, result.version);
    const SystemData &data = result.system;
    QString message = QStringLiteral("firmware %1, serial number %2, date code %3, customer %4, "
                                     "last configuration %5")
                          .arg(data.firmware, data.serial, data.dateCode, data.customer,
                               data.lastConfiguration.trimmed());
    // The module's words are saved as they are, a wrong checksum too: the file shows what it has.
    if (!result.checksumGood)
        message += QStringLiteral(" (") + WorkflowTexts::ChecksumError + QStringLiteral(" ")
            + WorkflowTexts::Inconsistent + QLatin1Char(')');
    // The file is built from the session document's configuration image.
    const QByteArray bytes = ConfigFile::encode(ConfigFile::build(m_session->document().configImage()));
    QString error;
    // When the save fails the exit is FileRefused and no "file" value is added.
    if (!saveWholeFile(m_work.outputFile, bytes, &error)) {
        finish(ExitCode::FileRefused, saveRefusedText(m_work.outputFile, error));
        return;
    }
    m_outcome.values.insert(QStringLiteral("file"), m_work.outputFile);
    finish(ExitCode::Ok, message + QStringLiteral(", saved to ") + m_work.outputFile);
}

void ModuleJob::writeFinished(const WriteResult &result)
{
    switch (result.end.failure) {
    case Failure::None:
        addModuleValues(result.written, result.version);
        m_outcome.values.insert(QStringLiteral("verify"), QStringLiteral("ok"));
        finish(ExitCode::Ok, WorkflowTexts::VerifyOk + QStringLiteral(", ") + WorkflowTexts::Restarted);
        return;
    // Each differing word becomes one line; "verify" then holds these lines instead of "ok".
    case Failure::VerifyMismatch: {
        QStringList lines;
        for (const VerifyDifference &difference : result.differences)
            lines << verifyDifferenceText(difference);
        m_outcome.values.insert(QStringLiteral("verify"), QJsonArray::fromStringList(lines));
        finish(ExitCode::VerifyMismatch, WorkflowTexts::VerifyFailed + QLatin1Char(' ') + lines.join(QStringLiteral("; ")));
        return;
    }
    // Every other failure is a communication failure.
    default:
        communicationFailed(result.end);
        return;
    }
}

void ModuleJob::stationChecked(const CompareResult &result)
{
    // An empty mismatch text means the module suits the station's role and system.
    const QString mismatch = moduleMismatch(m_work.planRole, m_work.fileImage, result.module);
    m_outcome.values.insert(QStringLiteral("station"), roleName(m_work.planRole));
    // Without --force the job stops with the usage exit code, still reporting the module's values.
    if (!mismatch.isEmpty() && !m_work.force) {
        addModuleValues(result.module, result.version);
        finish(ExitCode::Usage, mismatch + QStringLiteral(": nothing written (--force writes it all the same)"));
        return;
    }
    // With --force the mismatch is only logged, and the write goes ahead.
    if (!mismatch.isEmpty())
        addLogLine(mismatch);
    // The write's end arrives in writeFinished; the watchdog started in start already covers both
    // steps.
    m_session->configuration().writeConfiguration();
}

void ModuleJob::compareFinished(const CompareResult &result)
{
    if (!result.end.succeeded()) {
        communicationFailed(result.end);
        return;
    }
    // The flag is read and cleared at once, so only the comparison made before a planned write
    // goes to stationChecked.
    if (std::exchange(m_checkingStation, false)) {
        stationChecked(result);
        return;
    }
    // Without a plan, the module is compared with the file, and the message has no prefix.
    if (!m_work.plan) {
        finishDiff(result.module, result.version, result.differences, QString());
        return;
    }
    const ModuleInPlan place = placeModule(*m_work.plan, result.module);
    // The station is named only when the module was placed in a role.
    if (place.role >= 0)
        m_outcome.values.insert(QStringLiteral("station"), roleName(place.role));
    // A module that is not a plan's station is reported as differing, with an empty differences
    // list.
    if (place.verdict != ModuleInPlan::Verdict::Station) {
        addModuleValues(result.module, result.version);
        m_outcome.values.insert(QStringLiteral("differences"), QJsonArray());
        finish(ExitCode::Differs, place.text());
        return;
    }
    // For a station, the differences against that station replace the file comparison, led by the
    // placement text.
    finishDiff(result.module, result.version, place.differences, place.text() + QStringLiteral(", "));
}

void ModuleJob::finishDiff(const ConfigWords &module, const FirmwareVersion &version,
                           const QList<WordDifference> &found, const QString &prefix)
{
    QJsonArray differences;
    QStringList lines;
    for (const WordDifference &d : found) {
        differences.append(QJsonObject{{QStringLiteral("address"), d.address},
                                       {QStringLiteral("name"), d.name},
                                       {QStringLiteral("file"), int(d.ours)},
                                       {QStringLiteral("module"), int(d.module)}});
        // Address 12, name "Gain", file 3, module 5 gives "[12] Gain file 3, module 5"; with an
        // empty name, "[12] file 3, module 5".
        lines << QStringLiteral("[%1]%2 file %3, module %4")
                     .arg(d.address)
                     .arg(d.name.isEmpty() ? QString() : QLatin1Char(' ') + d.name)
                     .arg(d.ours)
                     .arg(d.module);
    }
    addModuleValues(module, version);
    m_outcome.values.insert(QStringLiteral("differences"), differences);
    // No difference exits Ok; two give Differs with "differences: 2: " and both lines joined by ";
    // ".
    if (lines.isEmpty())
        finish(ExitCode::Ok, prefix + QStringLiteral("no difference"));
    else
        finish(ExitCode::Differs,
               prefix + QStringLiteral("differences: %1: %2").arg(lines.size()).arg(lines.join(QStringLiteral("; "))));
}

// ---- Firmware ----

void ModuleJob::startFirmware()
{
    FirmwareUpdate &update = m_session->firmwareUpdate();
    update.useFile(m_work.firmware);
    connect(&update, &FirmwareUpdate::moduleAnswered, this, [this](bool answered) {
        // A module left in its bootloader by an interrupted update does not answer the boot
        // command but still opens its start window: keep watching for it.
        if (!answered)
            emit progress(QStringLiteral("no answer to the boot command, waiting for the bootloader"));
    });
    connect(&update, &FirmwareUpdate::countdown, this, &ModuleJob::onStartWindow);
    connect(&update, &FirmwareUpdate::progressChanged, this, [this](int rowsDone, int rowsToWrite) {
        // Integer percent: 37 of 120 rows gives 30%; with no rows to write it shows 0%.
        emit progress(QStringLiteral("rows %1%").arg(rowsToWrite > 0 ? rowsDone * 100 / rowsToWrite : 0));
    });
    connect(&update, &FirmwareUpdate::finished, this, &ModuleJob::onFirmwareFinished);
    connect(&update, &FirmwareUpdate::logged, this, [this](const LogEntry &entry) { addLogLine(entry.text); });
    m_watchdog.start(FirmwareBaseLimitMs + FirmwarePerRowMs * m_work.firmwareRows);
    emit progress(QStringLiteral("boot command"));
    // The bootloader watch starts only after the boot command is sent; if no start window comes
    // within 20000 ms, the job fails with the no-connection text.
    update.connectModule();
    m_bootloaderWatch.start(BootloaderWaitMs);
}

void ModuleJob::onStartWindow()
{
    // The transfer starts once: a repeated countdown, or one that comes after the job ended, does
    // nothing.
    if (m_transferStarted || m_done)
        return;
    m_transferStarted = true;
    // Only the bootloader watch stops here; the overall watchdog keeps running through the
    // transfer.
    m_bootloaderWatch.stop();
    emit progress(QStringLiteral("rows 0%"));
    // The file was found usable before any port was touched.
    m_session->firmwareUpdate().start();
}

void ModuleJob::onFirmwareFinished(const UpdateResult &result)
{
    FirmwareUpdate &update = m_session->firmwareUpdate();
    // Rows to write, rows written and the file's version are reported on success and failure
    // alike.
    m_outcome.values.insert(QStringLiteral("rows"), update.rows().rowsToWrite());
    m_outcome.values.insert(QStringLiteral("rowsWritten"), result.rowsWritten);
    m_outcome.values.insert(QStringLiteral("version"), update.file().versionText());
    // The update's own end text becomes the message; any failure counts as a communication
    // failure.
    finish(result.end.succeeded() ? ExitCode::Ok : ExitCode::CommunicationFailed, result.end.text);
}

// ---- Ending ----

void ModuleJob::addLogLine(const QString &text)
{
    // The array is copied out, extended and put back, because the values object holds it by value;
    // the first call starts from an empty array, since a missing value converts to one.
    QJsonArray log = m_outcome.values.value(QStringLiteral("log")).toArray();
    log.append(text);
    m_outcome.values.insert(QStringLiteral("log"), log);
}

void ModuleJob::finish(int exitCode, const QString &message)
{
    // Timers, the update and the workflow can each end the job; only the first end counts.
    if (m_done)
        return;
    m_done = true;
    m_watchdog.stop();
    m_bootloaderWatch.stop();
    if (m_work.command == CliOptions::Command::Firmware) {
        // A module left in its bootloader is told to end, as "ENDE" tells it; a completed
        // update has reset the bootloader already.
        FirmwareUpdate &update = m_session->firmwareUpdate();
        const FirmwareUpdate::Stage stage = update.stage();
        // leave is sent only in these three stages; other stages are just closed.
        if (stage == FirmwareUpdate::Stage::Watching || stage == FirmwareUpdate::Stage::Transferring
            || stage == FirmwareUpdate::Stage::Failed)
            update.leave();
        update.close();
    } else {
        // A watchdog's end gives up whatever still runs; its result is not told any more.
        m_session->configuration().disconnect(this);
        m_session->configuration().abandon();
    }
    // The values repeat the outcome's fields so that JSON output carries the port, exit code,
    // message and time.
    m_outcome.exitCode = exitCode;
    m_outcome.message = message;
    m_outcome.elapsedMs = m_elapsed.elapsed();
    m_outcome.values.insert(QStringLiteral("port"), m_outcome.port);
    m_outcome.values.insert(QStringLiteral("outcome"), outcomeName(exitCode));
    m_outcome.values.insert(QStringLiteral("exitCode"), exitCode);
    m_outcome.values.insert(QStringLiteral("message"), message);
    // 1534 ms is reported as 1.534 seconds.
    m_outcome.values.insert(QStringLiteral("seconds"), double(m_outcome.elapsedMs) / 1000.0);
    emit finished();
}
