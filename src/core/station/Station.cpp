/*
 * Runs a station's slots together and keeps its totals. Each StationSlot gets a context of
 * callbacks that read the station's live state: stopping, aborting and units claimed. The slot's
 * signals are passed on with its index, and each ended unit is added to TotalsCounter. stop, abort
 * and a journal write failure all set m_stopping and send an event to every slot. checkFinished
 * then emits finished once, after every slot is Stopped and none still waits for a record to be
 * confirmed.
 */
#include "core/station/Station.h"

#include "core/link/PortTarget.h"

#include "core/station/StationJournal.h"
#include "core/workflow/Clock.h"

namespace {
// The window for unitsLastHour.
constexpr qint64 HourMs = 3600 * 1000;
} // namespace

void TotalsCounter::add(const UnitRecord &record)
{
    const bool passed = record.outcome == UnitOutcome::Pass;
    passed ? ++m_passed : ++m_failed;
    m_endTimes.push_back(record.endMs);
    // A serial of 0 or less counts as a new module every time and is never remembered. A serial
    // already seen adds a unit but no module. Example: serial 7 fails, then passes: 1 module, 0
    // first passed, yield 0.
    if (record.moduleSerial <= 0 || !m_seen.contains(record.moduleSerial)) {
        ++m_modules;
        if (passed)
            ++m_firstPassed;
        if (record.moduleSerial > 0)
            m_seen.insert(record.moduleSerial, passed);
    }
}

StationTotals TotalsCounter::totals(qint64 nowUtcMs) const
{
    StationTotals t;
    t.passed = m_passed;
    t.failed = m_failed;
    t.firstPassYield = m_modules > 0 ? double(m_firstPassed) / m_modules : -1;
    // A time of 0, as allPassed passes it, prunes nothing. That is why m_endTimes is mutable:
    // pruning happens inside a const call.
    if (nowUtcMs > 0) {
        while (!m_endTimes.empty() && m_endTimes.front() < nowUtcMs - HourMs)
            m_endTimes.pop_front();
    }
    t.unitsLastHour = int(m_endTimes.size());
    return t;
}

Station::Station(const LoadedRecipe &recipe, StationJournal &journal, const Setup &setup, const Clock &clock,
                 QObject *parent)
    : QObject(parent)
    , m_recipe(recipe)
    , m_journal(journal)
    , m_setup(setup)
    , m_clock(clock)
{
    connect(&m_journal, &StationJournal::writeFailed, this, &Station::onWriteFailed);
}

Station::~Station() = default;

void Station::addSlot(SlotLine line)
{
    SlotContext context;
    context.station = m_setup.station;
    context.operatorName = [this] { return m_setup.operatorName; };
    context.workOrder = [this] { return m_setup.workOrder; };
    context.manualStart = m_setup.manualStart;
    // Slots also take no new unit while a required work order is missing or the limit is reached,
    // even when stop was never called. Example: units 3, claimed 3.
    context.stopping = [this] {
        return m_stopping || waitsForWorkOrder() || (m_setup.units > 0 && m_unitsClaimed >= m_setup.units);
    };
    context.aborting = [this] { return m_aborting; };
    context.unitClaimed = [this] { ++m_unitsClaimed; };
    auto slot = std::make_unique<StationSlot>(std::move(line), m_recipe, m_journal, context, m_clock);
    // The slot's position in m_slots, fixed here and carried by every relayed signal.
    const int index = int(m_slots.size());
    StationSlot *s = slot.get();
    connect(s, &StationSlot::changed, this, [this, index] {
        emit slotChanged(index);
        checkFinished();
    });
    connect(s, &StationSlot::unitBegun, this, [this, index](const UnitRecord &record) { emit unitBegun(index, record); });
    connect(s, &StationSlot::unitEnded, this, [this, index](const UnitRecord &record) {
        m_totals.add(record);
        emit unitEnded(index, record);
        // The last unit asked for has ended: the others stop as they are free.
        if (m_setup.units > 0 && m_unitsClaimed >= m_setup.units)
            stop();
    });
    connect(s, &StationSlot::notice, this, [this, index](const QString &text) { emit notice(index, text); });
    // A slot's last confirmed record may be what lets the station finish.
    connect(s, &StationSlot::completed, this, &Station::checkFinished);
    m_slots.push_back(std::move(slot));
}

void Station::addSlot(const SlotPort &slot)
{
    QString error;
    const PortTarget target = PortTarget::parse(slot.port, &error);
    PortLine port = openableChannel(target);
    SlotLine line;
    line.name = slot.name;
    line.port = target.name;
    line.adapterSerial = target.serial;
    line.adapters = std::move(port.adapters);
    line.channel = std::move(port.channel);
    addSlot(std::move(line));
}

void Station::start()
{
    for (const auto &slot : m_slots)
        slot->start();
    // A station with no unit to run is done at once.
    if (m_setup.units > 0 && m_unitsClaimed >= m_setup.units)
        stop();
}

void Station::startWaitingSlots()
{
    for (const auto &slot : m_slots)
        slot->handle(SlotSteps::Event::OperatorStart);
}

void Station::stop()
{
    m_stopping = true;
    for (const auto &slot : m_slots)
        slot->handle(SlotSteps::Event::Stop);
    checkFinished();
}

void Station::abort()
{
    m_stopping = true;
    m_aborting = true;
    for (const auto &slot : m_slots)
        slot->handle(SlotSteps::Event::Abort);
    checkFinished();
}

void Station::setOperatorName(const QString &name)
{
    if (name == m_setup.operatorName)
        return;
    m_setup.operatorName = name;
    emit setupChanged();
}

void Station::setWorkOrder(const QString &order)
{
    if (order == m_setup.workOrder)
        return;
    m_setup.workOrder = order;
    emit setupChanged();
}

bool Station::waitsForWorkOrder() const
{
    return m_recipe.recipe.requireWorkOrder && m_setup.workOrder.trimmed().isEmpty();
}

StationTotals Station::totals() const
{
    return m_totals.totals(m_clock.utcMs());
}

void Station::onWriteFailed(const QString &, const QString &reason)
{
    // No unit may run without its record: every slot stops, a running unit finishes.
    if (m_journalError.isEmpty()) {
        m_journalError = reason;
        emit journalFailed(reason);
    }
    m_stopping = true;
    // RecordFailed comes first because it moves every slot that is not Running to Stopped,
    // including a Starting one, which Stop leaves where it is. A Running unit ends on its own.
    for (const auto &slot : m_slots)
        slot->handle(SlotSteps::Event::RecordFailed);
    for (const auto &slot : m_slots)
        slot->handle(SlotSteps::Event::Stop);
    checkFinished();
}

void Station::checkFinished()
{
    if (m_finished || !m_stopping)
        return;
    for (const auto &slot : m_slots) {
        // A record still awaiting confirmation holds finished back until the slot emits completed.
        if (slot->state() != SlotSteps::State::Stopped || slot->isCompleting())
            return;
    }
    m_finished = true;
    emit finished();
}
