#pragma once

#include "core/station/Recipe.h"
#include "core/config/SystemData.h"
#include "core/station/UnitRecord.h"
#include "core/workflow/ConfigResults.h"
#include "core/workflow/OperationEnd.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

class Clock;
class ModuleSession;
struct FactoryResult;
struct UpdateResult;

// Why a unit's step failed: a code the journal keeps, the text the operator reads, and
// whether the station itself failed (ERROR) rather than the module (FAIL).
struct StepFailure
{
    QString code;
    QString text;
    bool stationFault = false;
};
// The failure an operation's end brings to a unit's step.
StepFailure stepFailureOf(const OperationEnd &end);

// The median of dBm readings: the middle one, or the mean of the two middle ones (rounded
// toward zero); 0 for none.
int medianDbm(QList<int> readings);

// Whether the module's firmware version (two BCD bytes, "01.28") is the file's ("1.28").
bool sameFirmwareVersion(const FirmwareVersion &module, int fileMajor, int fileMinor);

// One unit on one module, through its session: identify (read), firmware (unless the recipe
// has none or the module runs its version already), the configuration written and verified
// as the factory write does it (the module's own words kept, the counter advanced, the date
// stamped, no restart), the radio check if the recipe has one, and the restart. It fills the
// unit's record as it goes and ends once, with the record's outcome set.
class UnitRun : public QObject
{
    Q_OBJECT
public:
    UnitRun(ModuleSession &session, const LoadedRecipe &recipe, const Clock &clock, QObject *parent = nullptr);
    ~UnitRun() override;

    // `record` carries what the station knows already; `inBootloader`: the module was found
    // counting down in its bootloader, so it can only be identified after the firmware step.
    // `found`: the read that found the module a moment ago, which identifies it without a
    // second read; without one the unit reads the module first.
    void start(const UnitRecord &record, bool inBootloader, const std::optional<ReadResult> &found = std::nullopt);
    // Whatever runs stops; the unit ends as ABORTED.
    void abort();
    bool isRunning() const { return m_running; }
    const UnitRecord &record() const { return m_record; }
    std::optional<UnitStep> step() const { return m_step; }

signals:
    // The step under way and how far it is, 0..100.
    void progress(UnitStep step, int percent);
    void finished(const UnitRecord &record);

private:
    void beginStep(UnitStep step, int limitMs);
    void passStep(StepOutcome outcome = StepOutcome::Pass);
    // `outcome`: ERROR for the station's own failures, FAIL for the module's, unless given.
    void failStep(const StepFailure &failure, std::optional<UnitOutcome> outcome = std::nullopt);
    void skipStep(UnitStep step);
    void end(UnitOutcome outcome);
    void stopOperations();

    void identify();
    void onIdentified(const ReadResult &result);
    void identifiedBy(const ReadResult &result);
    void firmware();
    void onFirmwareFinished(const UpdateResult &result);
    void configuration();
    void onRecordRead(const ReadResult &result);
    void onRecordWritten(const FactoryResult &result);
    void radioCheck();
    void onRssi(int raw);
    void restart();
    // The module's identity from a read, where the record has none yet.
    void takeIdentity(const ReadResult &result);

    ModuleSession &m_session;
    const LoadedRecipe &m_recipe;
    const Clock &m_clock;
    UnitRecord m_record;
    std::optional<UnitStep> m_step;
    qint64 m_stepStartMs = 0;
    bool m_running = false;
    bool m_inBootloader = false;
    int m_readAttempts = 0;
    int m_firmwareAttempts = 0;
    bool m_transferStarted = false;
    QList<int> m_readings;
    QTimer m_stepLimit; // no step outlasts its limit, whatever the link does
    QTimer m_retry;     // the pause before a read is tried again
    QTimer m_startWindow; // the bootloader's first count must come soon after the boot command
};
