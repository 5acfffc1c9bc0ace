#include "core/station/StationSlot.h"

#include "core/link/AdapterBackend.h"
#include "core/link/Channel.h"
#include "core/session/ModuleSession.h"
#include "core/station/StationJournal.h"
#include "core/workflow/Clock.h"

#include <QUuid>

using SlotSteps::Action;
using SlotSteps::Event;
using SlotSteps::State;

namespace {
// A slot that starts polling listens this long first, for a bootloader's countdown.
constexpr int ListenMs = 150;
// How old the read that found a module may be to identify it for its unit.
constexpr qint64 FoundReadUsableMs = 1000;
// More than a read reply and a few countdown frames: what a poll keeps to look through.
constexpr qsizetype MaxPollBytes = 4096;
} // namespace

SlotLine::SlotLine() = default;
SlotLine::SlotLine(SlotLine &&) noexcept = default;
SlotLine &SlotLine::operator=(SlotLine &&) noexcept = default;
SlotLine::~SlotLine() = default;

StationSlot::StationSlot(SlotLine line, const LoadedRecipe &recipe, StationJournal &journal,
                         const SlotContext &context, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_line(std::move(line))
    , m_recipe(recipe)
    , m_journal(journal)
    , m_context(context)
    , m_clock(clock)
    , m_session(std::make_unique<ModuleSession>(*m_line.channel, clock))
    , m_unit(*m_session, recipe, clock)
{
    m_session->setReplyTiming(recipe.recipe.normalTiming ? ReplyTiming::QuietTime : ReplyTiming::WhenComplete);
    m_view.name = m_line.name;
    m_view.port = m_line.port;
    m_pollTimer.setSingleShot(true);
    m_watchTimer.setInterval(WatchIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &StationSlot::poll);
    connect(&m_watchTimer, &QTimer::timeout, this, &StationSlot::tryPort);
    connect(&m_session->configuration(), &ConfigWorkflow::readFinished, this, &StationSlot::onPollRead);
    // Every byte of a poll is watched for the bootloader's countdown, also those the engine
    // drops when a poll is given up; a reply is judged by the engine alone.
    connect(m_line.channel.get(), &Channel::received, this, [this](const QByteArray &bytes) {
        if (m_polling && m_pollBytes.size() < MaxPollBytes)
            m_pollBytes += bytes.left(MaxPollBytes - m_pollBytes.size());
    });
    connect(&m_unit, &UnitRun::progress, this, [this](UnitStep step, int percent) {
        m_view.step = step;
        m_view.percent = percent;
        emit changed();
    });
    // Told after the unit's last report has run its course, not from inside it.
    connect(&m_unit, &UnitRun::finished, this, &StationSlot::onUnitFinished, Qt::QueuedConnection);
    connect(&m_journal, &StationJournal::attemptBegun, this, &StationSlot::onAttemptBegun);
    connect(&m_journal, &StationJournal::attemptCompleted, this, &StationSlot::onAttemptCompleted);
    connect(&m_journal, &StationJournal::writeFailed, this, &StationSlot::onWriteFailed);
}

StationSlot::~StationSlot()
{
    m_session->engine().stopListening();
}

void StationSlot::start()
{
    setView();
    tryPort();
    if (m_state == State::PortMissing)
        m_watchTimer.start();
}

SlotSteps::Facts StationSlot::facts() const
{
    return {m_context.manualStart, m_recipe.firmware != nullptr, m_context.stopping && m_context.stopping(),
            m_context.aborting && m_context.aborting()};
}

void StationSlot::handle(Event event)
{
    const SlotSteps::Transition transition = SlotSteps::slotTransition(m_state, event, facts());
    const bool changedState = transition.next != m_state;
    m_state = transition.next;
    if (!SlotSteps::polls(m_state))
        stopPolling();
    // The view follows before the actions, which report progress of the new state.
    if (changedState)
        setView();
    for (Action action : transition.actions)
        run(action);
    if (changedState)
        emit changed();
}

void StationSlot::run(Action action)
{
    switch (action) {
    case Action::WatchPort:
        m_watchTimer.start();
        break;
    case Action::Poll:
        m_watchTimer.stop();
        m_lastHeardMs = m_clock.steadyMs();
        if (!m_pollTimer.isActive())
            m_pollTimer.start(ListenMs);
        listenBetweenPolls();
        break;
    case Action::BeginRecord:
        beginRecord();
        break;
    case Action::RunUnit:
        // The poll's read identifies the module when it found it a moment ago.
        m_unit.start(m_record, m_inBootloader,
                     m_clock.steadyMs() - m_foundAtMs <= FoundReadUsableMs ? m_found : std::nullopt);
        break;
    case Action::AbortUnit:
        m_unit.abort();
        break;
    case Action::CompleteRecord:
        completeRecord();
        break;
    case Action::ReportNoFirmware:
        if (!m_reportedNoFirmware)
            emit notice(QStringLiteral("a module waits in its bootloader, and the recipe has no firmware step"));
        m_reportedNoFirmware = true;
        break;
    case Action::ReportStopped:
        m_watchTimer.stop();
        break;
    }
}

void StationSlot::setView()
{
    m_view.state = m_state;
    if (m_state != State::Running) {
        m_view.step.reset();
        m_view.percent = 0;
    }
}

// ---- The port and the polls ----

void StationSlot::tryPort()
{
    if (m_state != State::PortMissing)
        return;
    if (m_line.channel->isOpen() || m_line.channel->open())
        handle(Event::PortOpened);
}

void StationSlot::listenBetweenPolls()
{
    // What the module sends on its own between two polls is only ever its bootloader counting.
    m_session->engine().listen(this, [this](const QByteArray &bytes) {
        if (SlotSteps::carriesCountdown(bytes))
            onCountdownHeard();
    });
}

void StationSlot::poll()
{
    if (!SlotSteps::polls(m_state))
        return;
    // A poll still unanswered when the next is due had nobody to answer it: given up, so a
    // module put in is found within a poll interval and the time of one read.
    if (m_polling)
        pollEnded(std::nullopt);
    if (!SlotSteps::polls(m_state) || m_pollTimer.isActive())
        return;
    m_polling = true;
    m_pollBytes.clear();
    m_pollTimer.start(PollIntervalMs);
    // The knock and a read: neither changes anything in the module.
    m_session->configuration().readConfiguration();
}

void StationSlot::stopPolling()
{
    m_pollTimer.stop();
    m_session->engine().stopListening();
    if (m_polling) {
        m_polling = false;
        m_session->configuration().abandon();
    }
}

void StationSlot::onCountdownHeard()
{
    m_lastHeardMs = m_clock.steadyMs();
    m_inBootloader = true;
    handle(Event::BootloaderSeen);
}

void StationSlot::onPollRead(const ReadResult &result)
{
    if (m_polling)
        pollEnded(result);
}

void StationSlot::pollEnded(const std::optional<ReadResult> &result)
{
    m_polling = false;
    if (!result)
        m_session->configuration().abandon();
    const qint64 now = m_clock.steadyMs();
    Event event = Event::Silent;
    if (result && result->end.succeeded()) {
        m_lastHeardMs = now;
        m_inBootloader = false;
        m_reportedNoFirmware = false;
        m_presentSerial = result->image[Word::Serial];
        m_found = result;
        m_foundAtMs = now;
        m_view.serial = m_presentSerial;
        if (m_presentSerial == 0 && !m_warnedNoSerial) {
            m_warnedNoSerial = true;
            emit notice(QStringLiteral("a module without a serial number: its units are recorded with serial 0, "
                                       "and a module put back is not recognised"));
        }
        const bool another = m_state == State::TakeOut && m_presentSerial > 0 && m_lastUnitSerial > 0
            && m_presentSerial != m_lastUnitSerial;
        event = another ? Event::OtherModuleAnswered : Event::ModuleAnswered;
    } else if (result && (result->end.failure == Failure::PortUnavailable || result->end.failure == Failure::PortLost)) {
        event = Event::PortLost;
    } else if (SlotSteps::carriesCountdown(m_pollBytes)) {
        m_lastHeardMs = now;
        m_inBootloader = true;
        event = Event::BootloaderSeen;
    } else {
        m_inBootloader = false;
        m_reportedNoFirmware = false;
        if (m_state == State::TakeOut && now - m_lastHeardMs >= m_recipe.recipe.absenceMs)
            event = Event::AbsenceOver;
    }
    m_pollBytes.clear();
    if (event == Event::PortLost)
        m_line.channel->close();
    handle(event);
    if (m_state == State::PortMissing)
        m_watchTimer.start();
    else if (SlotSteps::polls(m_state))
        listenBetweenPolls();
}

// ---- The unit and its record ----

void StationSlot::beginRecord()
{
    if (m_context.unitClaimed)
        m_context.unitClaimed();
    UnitRecord record;
    record.attemptId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.station = m_context.station;
    record.slot = m_line.name;
    record.port = m_line.port;
    record.adapterSerial = m_line.adapterSerial;
    record.moduleSerial = m_inBootloader ? -1 : m_presentSerial;
    record.recipeName = m_recipe.recipe.name;
    record.recipeSha256 = m_recipe.recipeSha256;
    record.firmwareSha256 = m_recipe.firmware ? m_recipe.recipe.firmwareSha256 : QByteArray();
    record.configSha256 = m_recipe.recipe.configSha256;
    record.operatorName = m_context.operatorName ? m_context.operatorName() : QString();
    record.workOrder = m_context.workOrder ? m_context.workOrder() : QString();
    record.startMs = m_clock.utcMs();
    record.outcome = UnitOutcome::Running;
    m_record = record;
    m_view.last.reset();
    m_view.serial = record.moduleSerial;
    m_journal.beginAttempt(record);
}

void StationSlot::onAttemptBegun(const QString &attemptId, bool rework)
{
    if (attemptId != m_record.attemptId || m_state != State::Starting)
        return;
    m_record.rework = rework;
    emit unitBegun(m_record);
    handle(Event::RecordBegun);
}

void StationSlot::onUnitFinished(const UnitRecord &record)
{
    if (record.attemptId != m_record.attemptId)
        return;
    m_record = record;
    handle(Event::UnitEnded);
}

void StationSlot::completeRecord()
{
    if (m_record.outcome == UnitOutcome::Running) {
        // Its record was begun, then the station stopped before the unit ran.
        m_record.outcome = UnitOutcome::Aborted;
        m_record.reasonCode = QStringLiteral("aborted");
        m_record.reasonText = QStringLiteral("aborted before the unit ran");
        m_record.endMs = m_clock.utcMs();
    }
    if (m_record.moduleSerial >= 0)
        m_lastUnitSerial = m_record.moduleSerial;
    m_view.serial = m_record.moduleSerial;
    m_view.last = m_record;
    m_completing.insert(m_record.attemptId);
    m_journal.completeAttempt(m_record);
    emit unitEnded(m_record);
}

void StationSlot::onAttemptCompleted(const QString &attemptId)
{
    if (m_completing.remove(attemptId))
        emit completed();
}

void StationSlot::onWriteFailed(const QString &attemptId, const QString &)
{
    // The station stops every slot; this slot only forgets what will never be confirmed.
    if (m_completing.remove(attemptId))
        emit completed();
}
