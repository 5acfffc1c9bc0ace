/*
 * Drives one unit through identify, firmware, configuration, radio check and restart on a
 * ModuleSession. Each step starts a single-shot limit timer and waits for a session signal. The
 * constructor connects every session workflow once, and each handler checks m_step and m_running
 * so that only the step under way acts on a signal. A passed step calls the next step's function
 * directly, and a skipped step records a zero-length Skip entry. failStep or end closes the unit
 * by clearing the running state and emitting finished with the record.
 */
#include "core/station/UnitRun.h"

#include "core/config/SystemData.h"
#include "core/firmware/FirmwareFile.h"
#include "core/firmware/FirmwareUpdate.h"
#include "core/link/Frames.h"
#include "core/session/ModuleSession.h"
#include "core/workflow/Clock.h"

#include <algorithm>

namespace {

// Limits far beyond what a working module needs, so only a hang reaches them.
constexpr int ReadLimitMs = 20000;
constexpr int FirmwareBaseLimitMs = 60000;
// The firmware limit grows with the image: 10 rows to write give 60000 + 6000 × 10 = 120000 ms.
constexpr int FirmwarePerRowMs = 6000;
constexpr int ConfigurationLimitMs = 40000;
constexpr int RadioBaseLimitMs = 10000;
// For example, 5 readings give 10000 + 1000 × 5 = 15000 ms.
constexpr int RadioPerReadingMs = 1000;
constexpr int RestartLimitMs = 10000;
// Contacts settle, a module starts after its update: the next read a moment later.
constexpr int ReadRetryMs = 300;
// The bootloader counts once a second: without a count this long after the boot command the
// module has gone, and the operator learns it now rather than at the step's limit.
constexpr int StartWindowWaitMs = 3500;

// The high nibble is the tens digit and the low nibble the units: 0x28 gives 2 × 10 + 8 = 28.
int bcd(quint8 byte)
{
    return (byte >> 4) * 10 + (byte & 0x0F);
}

} // namespace

// Only PortUnavailable and Refused set stationFault, so they end the unit as ERROR. Every other
// failure makes it FAIL.
StepFailure stepFailureOf(const OperationEnd &end)
{
    switch (end.failure) {
    case Failure::None: return {};
    case Failure::NoAnswer:
    case Failure::PortLost:
        // It answered when the unit began: a module that falls silent was taken out.
        return {QStringLiteral("module_removed"), QStringLiteral("module removed (%1)").arg(end.text)};
    case Failure::FaultyReply: return {QStringLiteral("faulty_reply"), end.text};
    case Failure::PortUnavailable: return {QStringLiteral("port_unavailable"), end.text, true};
    case Failure::VerifyMismatch: return {QStringLiteral("verify_mismatch"), end.text};
    case Failure::Refused: return {QStringLiteral("refused"), end.text, true};
    // A cancelled operation is reported with the same code as an operator's abort.
    case Failure::Cancelled: return {QStringLiteral("aborted"), QStringLiteral("aborted")};
    }
    // This is reached only for a value no case lists; it gives an empty code and text.
    return {};
}

// The list is taken by value, so sorting leaves the caller's readings in their order. For example,
// -70, -60, -65, -80 sorts to -80, -70, -65, -60; with middle 2 the result is (-70 + -65) / 2 =
// -67, since integer division rounds toward zero.
int medianDbm(QList<int> readings)
{
    if (readings.isEmpty())
        return 0;
    std::sort(readings.begin(), readings.end());
    const qsizetype middle = readings.size() / 2;
    if (readings.size() % 2 == 1)
        return readings[middle];
    return (readings[middle - 1] + readings[middle]) / 2;
}

// The module's bytes 0x01 and 0x28 decode to 1 and 28, which matches a file versioned 1.28.
bool sameFirmwareVersion(const FirmwareVersion &module, int fileMajor, int fileMinor)
{
    return bcd(module[0]) == fileMajor && bcd(module[1]) == fileMinor;
}

UnitRun::UnitRun(ModuleSession &session, const LoadedRecipe &recipe, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_recipe(recipe)
    , m_clock(clock)
{
    m_stepLimit.setSingleShot(true);
    m_retry.setSingleShot(true);
    m_startWindow.setSingleShot(true);
    m_startWindow.setInterval(StartWindowWaitMs);
    // This fires 3500 ms after connectModule only if the firmware step still waits for its first
    // countdown. A late timeout from an earlier step changes nothing.
    connect(&m_startWindow, &QTimer::timeout, this, [this] {
        if (m_step != UnitStep::Firmware || m_transferStarted)
            return;
        stopOperations();
        failStep({QStringLiteral("module_removed"),
                  QStringLiteral("module removed (no start window after the boot command)")});
    });
    // The workflow is stopped before failing, so it no longer reports into this unit. step_timeout
    // carries no station fault, so the unit ends as FAIL.
    connect(&m_stepLimit, &QTimer::timeout, this, [this] {
        stopOperations();
        failStep({QStringLiteral("step_timeout"), QStringLiteral("the step did not end in time")});
    });
    // The retry repeats the read of whichever step was reading. The other steps never start this
    // timer.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_step == UnitStep::Identify)
            m_session.configuration().readConfiguration();
        else if (m_step == UnitStep::Configuration)
            m_session.factoryRecord().read();
    });

    // Every workflow of the session reports here; only the step under way listens.
    connect(&m_session.configuration(), &ConfigWorkflow::readFinished, this, &UnitRun::onIdentified);
    connect(&m_session.factoryRecord(), &FactoryRecord::readFinished, this, &UnitRun::onRecordRead);
    connect(&m_session.factoryRecord(), &FactoryRecord::writeFinished, this, &UnitRun::onRecordWritten);
    FirmwareUpdate &update = m_session.firmwareUpdate();
    // Only the first countdown of a firmware step starts the transfer. m_transferStarted makes
    // later counts from the same bootloader do nothing.
    connect(&update, &FirmwareUpdate::countdown, this, [this] {
        if (m_step != UnitStep::Firmware || m_transferStarted)
            return;
        m_startWindow.stop();
        m_transferStarted = true;
        m_session.firmwareUpdate().start();
    });
    // For example, 3 of 8 rows gives 37 percent. A total of 0 reports 0 instead of dividing by
    // zero.
    connect(&update, &FirmwareUpdate::progressChanged, this, [this](int done, int total) {
        if (m_step == UnitStep::Firmware)
            emit progress(UnitStep::Firmware, total > 0 ? done * 100 / total : 0);
    });
    connect(&update, &FirmwareUpdate::finished, this, &UnitRun::onFirmwareFinished);
    RadioTest &radio = m_session.radioTest();
    connect(&radio, &RadioTest::rssiMeasured, this, [this](int raw) { onRssi(raw); });
    // The radio test is superseded before the step fails, so its measuring ends with the unit.
    connect(&radio, &RadioTest::exchangeFailed, this, [this](const OperationEnd &end) {
        if (m_step != UnitStep::RadioCheck)
            return;
        m_session.radioTest().supersede();
        failStep(stepFailureOf(end));
    });
    // A successful restart is the only path that ends a unit as PASS.
    connect(&m_session.restart(), &ModuleRestart::finished, this, [this](const OperationEnd &restarted) {
        if (m_step != UnitStep::Restart)
            return;
        if (restarted.succeeded()) {
            passStep();
            end(UnitOutcome::Pass);
        } else {
            failStep(stepFailureOf(restarted));
        }
    });
}

UnitRun::~UnitRun() = default;

// The record's outcome and steps, the attempt counts and the readings are reset here, so one
// UnitRun serves unit after unit. The unit has three ways to start. A bootloader module skips
// identify. A successful found read identifies the module without a new read. Otherwise the module
// is read first.
void UnitRun::start(const UnitRecord &record, bool inBootloader, const std::optional<ReadResult> &found)
{
    m_record = record;
    m_record.outcome = UnitOutcome::Running;
    m_record.steps.clear();
    m_running = true;
    m_inBootloader = inBootloader;
    m_firmwareAttempts = 0;
    m_readings.clear();
    if (inBootloader) {
        // Nothing answers a read until the firmware step has given the module an application.
        skipStep(UnitStep::Identify);
        firmware();
    } else if (found && found->end.succeeded()) {
        // The step is begun so that identifiedBy's passStep has a step and a start time to record.
        beginStep(UnitStep::Identify, ReadLimitMs);
        identifiedBy(*found);
    } else {
        identify();
    }
}

void UnitRun::abort()
{
    // Aborting a unit that has ended does nothing, so its record keeps its outcome.
    if (!m_running)
        return;
    stopOperations();
    failStep({QStringLiteral("aborted"), QStringLiteral("aborted by the operator")}, UnitOutcome::Aborted);
}

// m_step is cleared while the workflow is torn down, so any signal that a teardown call emits
// meanwhile is ignored by the handlers. It is put back at the end so that failStep can still name
// the failed step.
void UnitRun::stopOperations()
{
    m_stepLimit.stop();
    m_retry.stop();
    m_startWindow.stop();
    // The step that runs is given up; none of them reports into this unit any more.
    const std::optional<UnitStep> step = m_step;
    m_step.reset();
    if (step == UnitStep::Firmware) {
        FirmwareUpdate &update = m_session.firmwareUpdate();
        const FirmwareUpdate::Stage stage = update.stage();
        // A module left in its bootloader is told to end, as the update window's close does.
        if (stage == FirmwareUpdate::Stage::Watching || stage == FirmwareUpdate::Stage::Transferring
            || stage == FirmwareUpdate::Stage::Failed)
            update.leave();
        update.close();
    } else if (step == UnitStep::Identify) {
        m_session.configuration().abandon();
    } else if (step == UnitStep::Configuration) {
        m_session.factoryRecord().close();
    } else if (step == UnitStep::RadioCheck) {
        m_session.radioTest().supersede();
    } else if (step == UnitStep::Restart) {
        m_session.restart().supersede();
    }
    m_step = step;
}

// ---- Steps ----

void UnitRun::beginStep(UnitStep step, int limitMs)
{
    // Starting the running timer again replaces the previous step's limit.
    m_step = step;
    m_stepStartMs = m_clock.utcMs();
    m_stepLimit.start(limitMs);
    emit progress(step, 0);
}

void UnitRun::passStep(StepOutcome outcome)
{
    m_stepLimit.stop();
    // m_step must be set here; every caller has begun a step first.
    m_record.steps.append({*m_step, outcome, m_stepStartMs, m_clock.utcMs()});
}

void UnitRun::skipStep(UnitStep step)
{
    const qint64 now = m_clock.utcMs();
    // A skip touches neither m_step nor the timers, so the unit goes straight to the next step.
    m_record.steps.append({step, StepOutcome::Skip, now, now});
}

void UnitRun::failStep(const StepFailure &failure, std::optional<UnitOutcome> outcome)
{
    // After end() m_running is false, so a late timeout or signal cannot end the unit a second
    // time.
    if (!m_running || !m_step)
        return;
    m_stepLimit.stop();
    m_retry.stop();
    m_startWindow.stop();
    // An explicit outcome wins, as with Aborted. Otherwise stationFault chooses Error over Fail.
    const UnitOutcome ending = outcome.value_or(failure.stationFault ? UnitOutcome::Error : UnitOutcome::Fail);
    // The step entry is Fail only when the unit fails; Error and Aborted both record the step as
    // Error.
    m_record.steps.append({*m_step, ending == UnitOutcome::Fail ? StepOutcome::Fail : StepOutcome::Error,
                           m_stepStartMs, m_clock.utcMs()});
    m_record.failedStep = m_step;
    m_record.reasonCode = failure.code;
    m_record.reasonText = failure.text;
    end(ending);
}

void UnitRun::end(UnitOutcome outcome)
{
    // Clearing m_step and the timers before emitting means that anything arriving after finished
    // finds no step.
    m_running = false;
    m_step.reset();
    m_stepLimit.stop();
    m_retry.stop();
    m_startWindow.stop();
    m_record.outcome = outcome;
    m_record.endMs = m_clock.utcMs();
    emit finished(m_record);
}

void UnitRun::takeIdentity(const ReadResult &result)
{
    const SystemData &data = result.system;
    // Each field is filled only where it is still unset, so an earlier read's values are kept.
    if (m_record.moduleSerial < 0)
        m_record.moduleSerial = result.image[Word::Serial];
    if (m_record.dateCode.isEmpty())
        m_record.dateCode = data.dateCode;
    if (m_record.customer.isEmpty())
        m_record.customer = data.customer;
    if (m_record.counterBefore < 0)
        m_record.counterBefore = result.image[Word::Counter];
    // A bootloader module's first read comes after its update, so that version is not recorded as
    // the version before.
    if (m_record.firmwareBefore.isEmpty() && !m_inBootloader)
        m_record.firmwareBefore = data.firmware;
}

void UnitRun::identify()
{
    beginStep(UnitStep::Identify, ReadLimitMs);
    // firstReadAttempts counts all reads. With 3, the first read is followed by up to two retries,
    // 300 ms apart.
    m_readAttempts = 1;
    m_session.configuration().readConfiguration();
}

void UnitRun::onIdentified(const ReadResult &result)
{
    if (m_step != UnitStep::Identify || !m_running)
        return;
    if (!result.end.succeeded()) {
        // A cancelled read is never retried.
        if (result.end.failure != Failure::Cancelled && m_readAttempts < m_recipe.recipe.firstReadAttempts) {
            ++m_readAttempts;
            m_retry.start(ReadRetryMs);
            return;
        }
        failStep(stepFailureOf(result.end));
        return;
    }
    identifiedBy(result);
}

void UnitRun::identifiedBy(const ReadResult &result)
{
    // The poll's serial number is replaced by the one read now: a module swapped in between
    // is recorded as itself.
    m_record.moduleSerial = result.image[Word::Serial];
    // Clearing these fields lets takeIdentity refill them all from this read rather than from the
    // poll's.
    m_record.dateCode.clear();
    m_record.customer.clear();
    m_record.counterBefore = -1;
    m_record.firmwareBefore.clear();
    takeIdentity(result);
    passStep();
    firmware();
}

void UnitRun::firmware()
{
    const LoadedRecipe &recipe = m_recipe;
    if (!recipe.firmware) {
        skipStep(UnitStep::Firmware);
        configuration();
        return;
    }
    // A bootloader module is always updated, because it has no application running.
    if (!m_inBootloader && recipe.recipe.skipSameFirmware
        && sameFirmwareVersion(m_session.moduleVersion(), recipe.firmware->fileVersionMajor(),
                               recipe.firmware->fileVersionMinor())) {
        skipStep(UnitStep::Firmware);
        configuration();
        return;
    }
    beginStep(UnitStep::Firmware, FirmwareBaseLimitMs);
    // onFirmwareFinished allows a retry only while this count is below 2, so a unit makes at most
    // two transfers.
    ++m_firmwareAttempts;
    m_transferStarted = false;
    FirmwareUpdate &update = m_session.firmwareUpdate();
    update.useFile(recipe.firmware);
    // The rows are known once the file is in use: the limit follows them.
    m_stepLimit.start(FirmwareBaseLimitMs + FirmwarePerRowMs * update.rows().rowsToWrite());
    // A module left in its bootloader does not answer the boot command but opens its start
    // window all the same: the countdown starts the transfer either way.
    update.connectModule();
    m_startWindow.start();
}

void UnitRun::onFirmwareFinished(const UpdateResult &result)
{
    if (m_step != UnitStep::Firmware || !m_running)
        return;
    if (!result.end.succeeded()) {
        // Before retrying, the first attempt is recorded as a Fail entry. firmware() then begins a
        // new step entry with its own start time and limit, so the record shows both attempts.
        if (m_recipe.recipe.retryFirmware && m_firmwareAttempts < 2 && result.end.failure != Failure::Cancelled) {
            m_session.firmwareUpdate().leave();
            m_session.firmwareUpdate().close();
            m_record.steps.append({UnitStep::Firmware, StepOutcome::Fail, m_stepStartMs, m_clock.utcMs()});
            firmware();
            return;
        }
        // stopOperations tells a module still in its bootloader to leave, and closes the update,
        // before the step fails.
        stopOperations();
        failStep(stepFailureOf(result.end));
        return;
    }
    passStep();
    configuration();
}

void UnitRun::configuration()
{
    beginStep(UnitStep::Configuration, ConfigurationLimitMs);
    m_readAttempts = 1;
    const QDate today = m_clock.today();
    // The year is stamped as its last two digits.
    m_session.setProgrammingDate({today.day(), today.month(), today.year() % 100});
    m_session.factoryRecord().read();
}

void UnitRun::onRecordRead(const ReadResult &result)
{
    if (m_step != UnitStep::Configuration || !m_running)
        return;
    if (!result.end.succeeded()) {
        // A module starting after its update takes a moment: its read is tried again.
        const int attempts = m_firmwareAttempts > 0 ? std::max(m_recipe.recipe.firstReadAttempts, 3) : 1;
        if (result.end.failure != Failure::Cancelled && m_readAttempts < attempts) {
            ++m_readAttempts;
            m_retry.start(ReadRetryMs);
            return;
        }
        failStep(stepFailureOf(result.end));
        return;
    }
    // The module written must be the one identified: one swapped in between would be
    // programmed under another's record.
    if (m_record.moduleSerial >= 0 && result.image[Word::Serial] != m_record.moduleSerial) {
        failStep({QStringLiteral("module_changed"),
                  QStringLiteral("another module answered (serial %1, identified %2)")
                      .arg(result.image[Word::Serial])
                      .arg(m_record.moduleSerial)});
        return;
    }
    // A module recovered from its bootloader is identified only now; a module that went
    // through the update reports its new version here.
    takeIdentity(result);
    // firmwareAfter always comes from this read, even when the firmware step was skipped.
    m_record.firmwareAfter = result.system.firmware;
    // The recipe's settings with the module's own words, as the factory window writes them.
    m_session.document().takeImage(m_recipe.config);
    emit progress(UnitStep::Configuration, 40);
    m_session.factoryRecord().write();
}

void UnitRun::onRecordWritten(const FactoryResult &result)
{
    if (m_step != UnitStep::Configuration || !m_running)
        return;
    // The factory record is closed whether the write succeeded or not.
    m_session.factoryRecord().close();
    if (!result.end.succeeded()) {
        failStep(stepFailureOf(result.end));
        return;
    }
    m_record.counterAfter = result.counter;
    m_record.imageChecksum = result.image[Word::Checksum];
    passStep();
    radioCheck();
}

void UnitRun::radioCheck()
{
    // Without a radio check in the recipe, the unit goes straight to the restart.
    if (!m_recipe.recipe.radioCheck) {
        skipStep(UnitStep::RadioCheck);
        restart();
        return;
    }
    const Recipe::RadioCheck &check = *m_recipe.recipe.radioCheck;
    beginStep(UnitStep::RadioCheck, RadioBaseLimitMs + RadioPerReadingMs * check.readings);
    m_readings.clear();
    RadioTest &radio = m_session.radioTest();
    radio.begin();
    radio.toggleMeasurement();
}

void UnitRun::onRssi(int raw)
{
    if (m_step != UnitStep::RadioCheck || !m_running)
        return;
    const Recipe::RadioCheck &check = *m_recipe.recipe.radioCheck;
    m_readings.append(rssiDbm(raw));
    // For example, 3 of 5 readings reports 60 percent.
    emit progress(UnitStep::RadioCheck, int(m_readings.size() * 100 / check.readings));
    if (m_readings.size() < check.readings)
        return;
    // Measuring stops as soon as enough readings have come.
    m_session.radioTest().supersede();
    RadioCheckRecord record;
    record.readingsDbm = m_readings;
    record.medianDbm = medianDbm(m_readings);
    record.minDbm = check.minDbm;
    record.maxDbm = check.maxDbm;
    // The limits are inclusive: a median of -67 dBm passes limits of -80..-40 dBm, and so does
    // exactly -80.
    record.passed = record.medianDbm >= check.minDbm && record.medianDbm <= check.maxDbm;
    m_record.radioCheck = record;
    if (!record.passed) {
        failStep({QStringLiteral("rssi_out_of_limits"),
                  QStringLiteral("RSSI median %1 dBm outside %2..%3 dBm")
                      .arg(record.medianDbm)
                      .arg(check.minDbm)
                      .arg(check.maxDbm)});
        return;
    }
    passStep();
    restart();
}

void UnitRun::restart()
{
    beginStep(UnitStep::Restart, RestartLimitMs);
    // The result arrives through ModuleRestart::finished, which the constructor connects.
    m_session.restart().restart();
}
