#pragma once

#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>

// The decisions of one station slot, as a pure function from (state, event) to (next state,
// actions). The slot turns what happens on its line into these events; counting the silence
// and comparing serial numbers are done before an event is made.
namespace SlotSteps {

enum class State {
    PortMissing, // the port cannot be opened: watched until it returns
    Waiting,     // polled about once a second; no module, or the station takes no new unit
    Ready,       // a module answers; manual start: it waits for the operator
    Starting,    // the unit's record is being written; nothing is sent meanwhile
    Running,     // the unit's steps
    TakeOut,     // the unit is over: the module must leave before the next one starts
    Stopped,     // the station stopped, or its journal cannot be written
};

enum class Event {
    PortOpened,
    PortLost,
    ModuleAnswered,      // a valid reply, from the module of the last unit or from any while waiting
    OtherModuleAnswered, // a reply with another serial number than the last unit's
    BootloaderSeen,      // countdown frames: a module left in its bootloader
    Silent,              // a poll went unanswered
    AbsenceOver,         // the line has been silent for the recipe's absence time
    OperatorStart,
    RecordBegun,
    RecordFailed,
    UnitEnded,
    Stop,  // no new unit starts; a running one finishes
    Abort, // a running unit is aborted as well
};

enum class Action {
    WatchPort,     // try the port again about once a second
    Poll,          // knock and read about once a second, listen in between
    BeginRecord,   // the journal writes the unit's record; the unit waits for it
    RunUnit,
    AbortUnit,
    CompleteRecord,
    ReportNoFirmware, // a module in its bootloader, and the recipe has no firmware step
    ReportStopped,
};

// What the table needs to know of the station.
struct Facts
{
    bool manualStart = false;
    bool recipeHasFirmware = false;
    bool stopping = false; // no new unit may start
    bool aborting = false; // units under way end now, as ABORTED
};

struct Transition
{
    State next = State::Waiting;
    QList<Action> actions;
    bool operator==(const Transition &) const = default;
};

Transition slotTransition(State state, Event event, const Facts &facts);

// "port_missing", "waiting", "ready", "starting", "running", "take_out", "stopped", as the
// station's events and exports name them.
QString stateName(State state);

// States in which the slot polls its port.
bool polls(State state);

// Bytes heard while nothing was awaited, or in a poll's reply, hold a countdown frame of the
// bootloader.
bool carriesCountdown(QByteArrayView bytes);

} // namespace SlotSteps

Q_DECLARE_METATYPE(SlotSteps::State)
Q_DECLARE_METATYPE(SlotSteps::Event)
