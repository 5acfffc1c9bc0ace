#pragma once

#include "core/station/Recipe.h"
#include "core/station/SlotSteps.h"
#include "core/station/UnitRecord.h"
#include "core/station/UnitRun.h"

#include <QElapsedTimer>
#include <QSet>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AdapterBackend;
class Channel;
class Clock;
class ModuleSession;
class StationJournal;

// The line of one fixture as a front end opens it: the slot's name, the port as the user
// named it, and the channel (with the adapter backend that drives it, for a USB adapter).
struct SlotLine
{
    QString name;
    QString port;
    QString adapterSerial;
    std::unique_ptr<AdapterBackend> adapters;
    std::unique_ptr<Channel> channel;

    SlotLine();
    SlotLine(SlotLine &&) noexcept;
    SlotLine &operator=(SlotLine &&) noexcept;
    ~SlotLine();
};

// What every slot of a station records with its units and may ask of the station.
struct SlotContext
{
    QString station;
    // The operator and the work order as they are when a unit begins (a scanner may change them).
    std::function<QString()> operatorName;
    std::function<QString()> workOrder;
    bool manualStart = false;
    // No new unit may start (stopping, or the number of units asked for is reached).
    std::function<bool()> stopping;
    // Units under way are aborted.
    std::function<bool()> aborting;
    // A unit is about to begin its record.
    std::function<void()> unitClaimed;
};

// What a front end shows of a slot.
struct SlotView
{
    QString name;
    QString port;
    SlotSteps::State state = SlotSteps::State::PortMissing;
    std::optional<UnitStep> step; // while running
    int percent = 0;
    qint64 serial = -1; // the module in the slot, or the last unit's
    std::optional<UnitRecord> last;
};

// One fixture: its own module session on its own line, polling for a module, running a unit
// when one answers and waiting for it to be taken out afterwards. Its decisions are
// SlotSteps::slotTransition().
class StationSlot : public QObject
{
    Q_OBJECT
public:
    StationSlot(SlotLine line, const LoadedRecipe &recipe, StationJournal &journal, const SlotContext &context,
                const Clock &clock, QObject *parent = nullptr);
    ~StationSlot() override;

    static constexpr int PollIntervalMs = 1000;
    static constexpr int WatchIntervalMs = 1000;

    void start();
    // The station's verbs: the operator's start (manual mode), stop, abort; the journal failed.
    void handle(SlotSteps::Event event);

    SlotSteps::State state() const { return m_state; }
    const SlotView &view() const { return m_view; }
    bool isCompleting() const { return !m_completing.isEmpty(); }
    ModuleSession &session() { return *m_session; }

signals:
    void changed();
    void unitBegun(const UnitRecord &record);
    void unitEnded(const UnitRecord &record);
    // Something the operator should know that is no unit's result.
    void notice(const QString &text);
    void completed(); // a unit's record was completed in the journal

private:
    void run(SlotSteps::Action action);
    SlotSteps::Facts facts() const;
    void tryPort();
    void poll();
    void listenBetweenPolls();
    void onPollRead(const ReadResult &result);
    // A poll's read ended, or was given up (nothing) when the next poll was due.
    void pollEnded(const std::optional<ReadResult> &result);
    void onCountdownHeard();
    void stopPolling();
    void beginRecord();
    void completeRecord();
    void onAttemptBegun(const QString &attemptId, bool rework);
    void onAttemptCompleted(const QString &attemptId);
    void onWriteFailed(const QString &attemptId, const QString &reason);
    void onUnitFinished(const UnitRecord &record);
    void setView();

    SlotLine m_line;
    const LoadedRecipe &m_recipe;
    StationJournal &m_journal;
    SlotContext m_context;
    const Clock &m_clock;
    std::unique_ptr<ModuleSession> m_session;
    UnitRun m_unit;
    SlotSteps::State m_state = SlotSteps::State::PortMissing;
    SlotView m_view;
    UnitRecord m_record;       // the unit begun last
    QSet<QString> m_completing; // attempts whose completion is not confirmed yet
    QTimer m_pollTimer; // the next poll: polls start a poll interval apart
    QTimer m_watchTimer;
    qint64 m_lastHeardMs = 0;
    bool m_polling = false;
    QByteArray m_pollBytes; // what arrived during the poll under way
    std::optional<ReadResult> m_found; // the last poll's read that a module answered
    qint64 m_foundAtMs = -1000000;
    bool m_inBootloader = false;   // the module found was counting down in its bootloader
    qint64 m_presentSerial = -1;   // the serial number the last poll read
    qint64 m_lastUnitSerial = -1;
    bool m_warnedNoSerial = false;
    bool m_reportedNoFirmware = false;
};
