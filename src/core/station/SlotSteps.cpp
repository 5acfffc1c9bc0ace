#include "core/station/SlotSteps.h"

#include "core/link/Frames.h"

namespace SlotSteps {

namespace {

Transition to(State next, QList<Action> actions = {})
{
    return {next, std::move(actions)};
}

// A module is there: it starts at once, or waits for the operator; none while stopping.
Transition moduleFound(State current, const Facts &facts)
{
    if (facts.stopping)
        return to(current);
    if (facts.manualStart)
        return to(State::Ready);
    return to(State::Starting, {Action::BeginRecord});
}

} // namespace

QString stateName(State state)
{
    switch (state) {
    case State::PortMissing: return QStringLiteral("port_missing");
    case State::Waiting: return QStringLiteral("waiting");
    case State::Ready: return QStringLiteral("ready");
    case State::Starting: return QStringLiteral("starting");
    case State::Running: return QStringLiteral("running");
    case State::TakeOut: return QStringLiteral("take_out");
    case State::Stopped: return QStringLiteral("stopped");
    }
    return {};
}

bool polls(State state)
{
    return state == State::Waiting || state == State::Ready || state == State::TakeOut;
}

Transition slotTransition(State state, Event event, const Facts &facts)
{
    // The journal that cannot be written stops every slot; a unit under way still ends and
    // its completion is tried.
    if (event == Event::RecordFailed)
        return state == State::Running ? to(State::Running) : to(State::Stopped, {Action::ReportStopped});

    switch (state) {
    case State::Stopped:
        return to(State::Stopped);

    case State::Starting:
        switch (event) {
        case Event::RecordBegun:
            // A unit claimed before a stop still runs; aborted while its record was written, it
            // never ran and is recorded so.
            return facts.aborting ? to(State::Stopped, {Action::CompleteRecord, Action::ReportStopped})
                                  : to(State::Running, {Action::RunUnit});
        default: return to(State::Starting); // the record decides; the line waits for it
        }

    case State::Running:
        switch (event) {
        case Event::UnitEnded:
            return facts.stopping ? to(State::Stopped, {Action::CompleteRecord, Action::ReportStopped})
                                  : to(State::TakeOut, {Action::CompleteRecord, Action::Poll});
        case Event::Abort: return to(State::Running, {Action::AbortUnit});
        default: return to(State::Running); // the unit's own steps notice a lost module
        }

    case State::PortMissing:
        switch (event) {
        case Event::PortOpened: return to(State::Waiting, {Action::Poll});
        case Event::Stop:
        case Event::Abort: return to(State::Stopped, {Action::ReportStopped});
        default: return to(State::PortMissing);
        }

    case State::Waiting:
    case State::Ready:
    case State::TakeOut:
        break;
    }

    // The polled states.
    switch (event) {
    case Event::Stop:
    case Event::Abort: return to(State::Stopped, {Action::ReportStopped});
    case Event::PortLost: return to(State::PortMissing, {Action::WatchPort});
    default: break;
    }

    if (state == State::TakeOut) {
        switch (event) {
        case Event::OtherModuleAnswered: return moduleFound(State::TakeOut, facts);
        case Event::AbsenceOver: return to(State::Waiting);
        default: return to(State::TakeOut); // the same module, or silence not yet long enough
        }
    }

    if (state == State::Ready) {
        switch (event) {
        case Event::OperatorStart:
            return facts.stopping ? to(State::Ready) : to(State::Starting, {Action::BeginRecord});
        case Event::Silent: return to(State::Waiting); // taken out before it was started
        default: return to(State::Ready);
        }
    }

    // Waiting.
    switch (event) {
    case Event::ModuleAnswered:
    case Event::OtherModuleAnswered: return moduleFound(State::Waiting, facts);
    case Event::BootloaderSeen:
        // Its recovery is the firmware step; without one nothing else can be done for it.
        if (!facts.recipeHasFirmware)
            return to(State::Waiting, {Action::ReportNoFirmware});
        return moduleFound(State::Waiting, facts);
    default: return to(State::Waiting);
    }
}

bool carriesCountdown(QByteArrayView bytes)
{
    // The bootloader's count is its marker and one byte; the marker alone may be a frame cut.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (quint8(bytes[i]) == Boot::Countdown)
            return true;
    }
    return false;
}

} // namespace SlotSteps
