// The decisions of a station's slot as the table they are, and the small rules beside it: the
// median of the radio check, the firmware version compared with the file's, the countdown
// heard on the line, the totals.
#include "core/link/Frames.h"
#include "core/station/SlotSteps.h"
#include "core/station/Station.h"
#include "core/station/UnitRun.h"

#include <QTest>

using namespace SlotSteps;
using A = Action;
using E = Event;
using S = State;

// Both types are columns in the table test's data.
Q_DECLARE_METATYPE(SlotSteps::Facts)
Q_DECLARE_METATYPE(QList<SlotSteps::Action>)

class TestSlotSteps : public QObject
{
    Q_OBJECT
private slots:
    void table_data();
    void table();
    void median_data();
    void median();
    void firmwareVersion_data();
    void firmwareVersion();
    void countdown_data();
    void countdown();
    void totals();
};

void TestSlotSteps::table_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<Event>("event");
    QTest::addColumn<Facts>("facts");
    QTest::addColumn<State>("next");
    QTest::addColumn<QList<Action>>("actions");
    // Judging by the rows: the first fact holds a unit until the operator starts it, the second
    // allows the firmware step, the third is a stop, and the fourth, set only together with the
    // third, is an abort.
    const Facts autoStart{false, true, false, false};
    const Facts manual{true, true, false, false};
    const Facts noFirmware{false, false, false, false};
    const Facts stopping{false, true, true, false};
    const Facts aborting{false, true, true, true};
    // One call per row, keeping the table one transition per line.
    auto row = [](const char *name, S state, E event, Facts facts, S next, QList<A> actions) {
        QTest::newRow(name) << state << event << facts << next << actions;
    };
    // A port that comes and goes.
    row("port back", S::PortMissing, E::PortOpened, autoStart, S::Waiting, {A::Poll});
    row("port lost while waiting", S::Waiting, E::PortLost, autoStart, S::PortMissing, {A::WatchPort});
    row("port lost after a unit", S::TakeOut, E::PortLost, autoStart, S::PortMissing, {A::WatchPort});
    // A lost port while a unit runs changes nothing here; the running unit meets the failure
    // itself.
    row("port lost in a unit: the unit notices", S::Running, E::PortLost, autoStart, S::Running, {});
    // A module put in.
    row("module answers", S::Waiting, E::ModuleAnswered, autoStart, S::Starting, {A::BeginRecord});
    row("module answers, manual", S::Waiting, E::ModuleAnswered, manual, S::Ready, {});
    // A stop keeps a slot from claiming a new module, though it keeps waiting until Stop reaches
    // it.
    row("module answers, stopping", S::Waiting, E::ModuleAnswered, stopping, S::Waiting, {});
    row("operator starts", S::Ready, E::OperatorStart, manual, S::Starting, {A::BeginRecord});
    row("operator starts while stopping", S::Ready, E::OperatorStart, Facts{true, true, true, false}, S::Ready, {});
    row("taken out before its start", S::Ready, E::Silent, manual, S::Waiting, {});
    row("operator start when waiting", S::Waiting, E::OperatorStart, manual, S::Waiting, {});
    row("bootloader, firmware step", S::Waiting, E::BootloaderSeen, autoStart, S::Starting, {A::BeginRecord});
    // A module found in its bootloader can only be recovered by a firmware step; without one it is
    // reported and the slot keeps waiting.
    row("bootloader, no firmware step", S::Waiting, E::BootloaderSeen, noFirmware, S::Waiting, {A::ReportNoFirmware});
    // The record comes first.
    row("record begun", S::Starting, E::RecordBegun, autoStart, S::Running, {A::RunUnit});
    // Once the record is claimed, a stop still lets the unit run; only an abort closes the record
    // at once.
    row("record begun after a stop: the claimed unit runs", S::Starting, E::RecordBegun, stopping, S::Running,
        {A::RunUnit});
    row("record begun after an abort", S::Starting, E::RecordBegun, aborting, S::Stopped,
        {A::CompleteRecord, A::ReportStopped});
    row("line while the record is written", S::Starting, E::Silent, autoStart, S::Starting, {});
    // A stop during Starting is not acted on; the stop fact decides when RecordBegun arrives.
    row("stop while the record is written", S::Starting, E::Stop, autoStart, S::Starting, {});
    row("record failed", S::Starting, E::RecordFailed, autoStart, S::Stopped, {A::ReportStopped});
    row("journal fails while waiting", S::Waiting, E::RecordFailed, autoStart, S::Stopped, {A::ReportStopped});
    row("journal fails in a unit", S::Running, E::RecordFailed, autoStart, S::Running, {});
    // The unit and after it.
    row("unit ends", S::Running, E::UnitEnded, autoStart, S::TakeOut, {A::CompleteRecord, A::Poll});
    row("unit ends while stopping", S::Running, E::UnitEnded, stopping, S::Stopped,
        {A::CompleteRecord, A::ReportStopped});
    row("stop in a unit: it finishes", S::Running, E::Stop, autoStart, S::Running, {});
    row("abort in a unit", S::Running, E::Abort, autoStart, S::Running, {A::AbortUnit});
    row("polls in a unit are none", S::Running, E::ModuleAnswered, autoStart, S::Running, {});
    // Never the same module twice by accident.
    row("same module after its restart", S::TakeOut, E::ModuleAnswered, autoStart, S::TakeOut, {});
    row("silence not long enough", S::TakeOut, E::Silent, autoStart, S::TakeOut, {});
    row("bootloader after a unit", S::TakeOut, E::BootloaderSeen, autoStart, S::TakeOut, {});
    row("absence over", S::TakeOut, E::AbsenceOver, autoStart, S::Waiting, {});
    row("another module at once", S::TakeOut, E::OtherModuleAnswered, autoStart, S::Starting, {A::BeginRecord});
    row("another module, manual", S::TakeOut, E::OtherModuleAnswered, manual, S::Ready, {});
    row("another module while stopping", S::TakeOut, E::OtherModuleAnswered, stopping, S::TakeOut, {});
    // Stopping.
    row("stop while waiting", S::Waiting, E::Stop, autoStart, S::Stopped, {A::ReportStopped});
    row("stop after a unit", S::TakeOut, E::Stop, autoStart, S::Stopped, {A::ReportStopped});
    row("abort while ready", S::Ready, E::Abort, manual, S::Stopped, {A::ReportStopped});
    row("stop with the port missing", S::PortMissing, E::Stop, autoStart, S::Stopped, {A::ReportStopped});
    // Stopped takes no event in these rows.
    row("stopped stays", S::Stopped, E::ModuleAnswered, autoStart, S::Stopped, {});
    row("stopped, port back", S::Stopped, E::PortOpened, autoStart, S::Stopped, {});
}

void TestSlotSteps::table()
{
    QFETCH(State, state);
    QFETCH(Event, event);
    QFETCH(Facts, facts);
    QFETCH(State, next);
    QFETCH(QList<Action>, actions);
    // The expected rows are checked, and so is the polling rule for whatever state results.
    const Transition t = slotTransition(state, event, facts);
    QCOMPARE(t.next, next);
    QCOMPARE(t.actions, actions);
    // Polling follows the state: a slot never polls while its record or unit runs.
    QCOMPARE(polls(t.next), t.next == S::Waiting || t.next == S::Ready || t.next == S::TakeOut);
}

void TestSlotSteps::median_data()
{
    QTest::addColumn<QList<int>>("readings");
    QTest::addColumn<int>("median");
    // No readings gives 0.
    QTest::newRow("none") << QList<int>{} << 0;
    QTest::newRow("one") << QList<int>{-77} << -77;
    QTest::newRow("odd, unsorted") << QList<int>{-60, -90, -75} << -75;
    // Sorted -73, -72, -71, -70, -20: the middle is -71, whatever the outlier is.
    QTest::newRow("an outlier does not move it") << QList<int>{-70, -71, -20, -72, -73} << -71;
    QTest::newRow("even: mean of the middle two") << QList<int>{-70, -80} << -75;
    // Sorted -90, -71, -70, -60: the middle two are -71 and -70, their mean is -70.5, and the
    // expected -70 is that mean rounded toward zero.
    QTest::newRow("even, toward zero") << QList<int>{-70, -71, -90, -60} << -70;
}

void TestSlotSteps::median()
{
    QFETCH(QList<int>, readings);
    QFETCH(int, median);
    QCOMPARE(medianDbm(readings), median);
}

void TestSlotSteps::firmwareVersion_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("fileMajor");
    QTest::addColumn<int>("fileMinor");
    QTest::addColumn<bool>("same");
    // The module's bytes are read as decimal digits: 0x01 0x28 is 1.28.
    QTest::newRow("01.28 is 1.28") << 0x01 << 0x28 << 1 << 28 << true;
    QTest::newRow("01.28 is not 1.30") << 0x01 << 0x28 << 1 << 30 << false;
    // 0x10 reads as 10, so it matches a file minor of 10 and not 16.
    QTest::newRow("BCD, not hex: 0x10 is 10") << 0x02 << 0x10 << 2 << 10 << true;
    QTest::newRow("0x10 is not 16") << 0x02 << 0x10 << 2 << 16 << false;
    QTest::newRow("major differs") << 0x02 << 0x28 << 1 << 28 << false;
}

void TestSlotSteps::firmwareVersion()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, fileMajor);
    QFETCH(int, fileMinor);
    QFETCH(bool, same);
    // The module's two bytes are passed as a pair; the file's numbers are passed as plain ints.
    QCOMPARE(sameFirmwareVersion({quint8(major), quint8(minor)}, fileMajor, fileMinor), same);
}

void TestSlotSteps::countdown_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("heard");
    // The countdown is heard only as the marker followed by a count byte, anywhere in the bytes.
    const char mark = char(Boot::Countdown);
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("a count") << QByteArray{} + mark + char(4) << true;
    QTest::newRow("behind other bytes") << QByteArray("\x55\x00", 2) + mark + char(0) << true;
    // A marker with no count byte after it is not enough.
    QTest::newRow("the marker cut off") << QByteArray(1, mark) << false;
    QTest::newRow("a reply without it") << QByteArray("\x55\x31\x01\x28", 4) << false;
}

void TestSlotSteps::countdown()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, heard);
    QCOMPARE(carriesCountdown(bytes), heard);
}

void TestSlotSteps::totals()
{
    // Module 1 fails and passes on rework, module 2 passes, two modules without a serial
    // number: one passes, one fails. First-pass yield: 2 of 4 modules.
    TotalsCounter counter;
    // A fixed now keeps the one-hour window independent of the clock.
    const qint64 now = qint64(1'800'000'000'000);
    auto unit = [&](qint64 serial, UnitOutcome outcome, qint64 endMs) {
        UnitRecord r;
        r.moduleSerial = serial;
        r.outcome = outcome;
        r.endMs = endMs;
        counter.add(r);
    };
    // Two hours before now, so it counts in the totals but not among the last hour's units.
    unit(1, UnitOutcome::Fail, now - 2 * 3600 * 1000);
    unit(1, UnitOutcome::Pass, now - 1000);
    unit(2, UnitOutcome::Pass, now - 2000);
    unit(0, UnitOutcome::Pass, now - 3000);
    // An aborted unit is counted with the failures below.
    unit(0, UnitOutcome::Aborted, now - 4000);
    const StationTotals t = counter.totals(now);
    // Passed counts three: module 1's rework, module 2 and one module without a serial number.
    // Failed counts two: module 1's first try and the aborted one.
    QCOMPARE(t.passed, 3);
    QCOMPARE(t.failed, 2);
    // Module 1 failed at first and module 2 passed. Each module without a serial number counts as
    // a module of its own, one passing and one not. That gives 2 of 4, which is 0.5.
    QCOMPARE(t.firstPassYield, 0.5);
    QCOMPARE(t.unitsLastHour, 4); // the first failure is older than an hour
}

QTEST_GUILESS_MAIN(TestSlotSteps)
#include "tst_slotsteps.moc"
