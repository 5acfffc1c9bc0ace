// The production station end to end: slots on real pseudo-terminals to simulated modules in
// their fixtures, a recipe on disk and the journal in a real SQLite file. Modules are put in,
// pulled out (also in the middle of an update), put back, and found in their bootloader.
#include "common/StationRecipe.h"
#include "ModuleSimulator.h"
#include "core/link/Frames.h"
#include "core/link/SerialChannel.h"
#include "core/station/Station.h"
#include "core/workflow/Clock.h"
#include "journal/JournalConnection.h"
#include "journal/JournalReading.h"
#include "journal/SqliteJournal.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr quint16 ConfiguredChannel = StationRecipe::Channel;

using RecipeChoice = StationRecipe;

QString stepList(const UnitRecord &r)
{
    QStringList steps;
    for (const StepRecord &step : r.steps)
        steps << unitStepName(step.step) + QLatin1Char('=') + stepOutcomeName(step.outcome);
    return steps.join(QLatin1Char(' '));
}

} // namespace

Q_DECLARE_METATYPE(RecipeChoice)

class TestStation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoSlots_passTakeOutReworkAndAnotherModule();
    void oneUnit_failsAtItsStepWithItsReason_data();
    void oneUnit_failsAtItsStepWithItsReason();
    void pulledOutInItsUpdate_failsThatSlotOnly_thenPutBack_data();
    void pulledOutInItsUpdate_failsThatSlotOnly_thenPutBack();
    void swappedDuringItsUnit_failsAsAnotherModule();
    void requiredWorkOrder_holdsTheUnitsUntilOneIsGiven();
    void stopAndAbort_whileAUnitRuns_data();
    void stopAndAbort_whileAUnitRuns();
    void journalFull_stopsTheSlotsBeforeAnyModuleIsProgrammed();
    void missingPort_isWatchedUntilItComes_andAModuleWithoutSerialIsNoRework();

private:
    void makeRecipe(const RecipeChoice &choice = {});
    ModuleSimulator &addModule(quint16 serial);
    // Slot i leads to ports[i] when given, else to the i-th module's line.
    void startStation(Station::Setup setup = {}, const JournalOpenOptions &options = {}, const QStringList &ports = {});
    StationSlot &slotAt(int index) { return *m_station->stationSlots()[size_t(index)]; }
    QList<UnitRecord> journalRecords() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    LoadedRecipe m_recipe;
    SystemClock m_clock;
    std::vector<std::unique_ptr<ModuleSimulator>> m_sims;
    std::unique_ptr<SqliteJournal> m_journal;
    std::unique_ptr<Station> m_station;
    QList<UnitRecord> m_ended;
};

void TestStation::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_ended.clear();
}

void TestStation::cleanup()
{
    m_station.reset();
    m_journal.reset();
    m_sims.clear();
}

void TestStation::makeRecipe(const RecipeChoice &choice)
{
    m_recipe = choice.write(m_dir->path());
    QVERIFY2(m_recipe.ok(), qPrintable(m_recipe.error));
}

ModuleSimulator &TestStation::addModule(quint16 serial)
{
    m_sims.push_back(moduleInFixture(serial));
    return *m_sims.back();
}

void TestStation::startStation(Station::Setup setup, const JournalOpenOptions &options, const QStringList &ports)
{
    if (setup.station.isEmpty())
        setup.station = QStringLiteral("test");
    QString error;
    m_journal = openSqliteJournal(m_dir->filePath(QStringLiteral("journal.sqlite")), setup.station, options, &error);
    QVERIFY2(m_journal, qPrintable(error));
    m_station = std::make_unique<Station>(m_recipe, *m_journal, setup, m_clock);
    for (size_t i = 0; i < m_sims.size(); ++i) {
        SlotLine line;
        line.name = QStringLiteral("Slot %1").arg(i + 1);
        line.port = ports.value(int(i), m_sims[i]->devicePath());
        auto channel = std::make_unique<SerialChannel>([](const QString &name) { return name; });
        channel->setPortName(line.port);
        line.channel = std::move(channel);
        m_station->addSlot(std::move(line));
    }
    connect(m_station.get(), &Station::unitEnded, this, [this](int, const UnitRecord &r) { m_ended << r; });
    m_station->start();
}

QList<UnitRecord> TestStation::journalRecords() const
{
    QString error;
    const auto records =
        JournalReading::readJournal(m_dir->filePath(QStringLiteral("journal.sqlite")), std::nullopt, &error);
    return records.value_or(QList<UnitRecord>());
}

void TestStation::twoSlots_passTakeOutReworkAndAnotherModule()
{
    makeRecipe();
    ModuleSimulator &a = addModule(1001);
    ModuleSimulator &b = addModule(2002);
    startStation();
    QTRY_COMPARE_WITH_TIMEOUT(m_ended.size(), 2, 20000);
    for (const UnitRecord &r : std::as_const(m_ended)) {
        QCOMPARE(r.outcome, UnitOutcome::Pass);
        QCOMPARE(stepList(r), QStringLiteral("identify=PASS firmware=PASS configuration=PASS radio_check=SKIP restart=PASS"));
        QCOMPARE(r.counterAfter, r.counterBefore + 1);
        QCOMPARE(r.firmwareBefore, QStringLiteral("01.28"));
        QCOMPARE(r.firmwareAfter, QStringLiteral("01.30"));
        QCOMPARE(r.recipeSha256, m_recipe.recipeSha256);
        QVERIFY(!r.rework);
    }
    // The recipe's settings with the module's own factory words.
    QCOMPARE(a.module().image()[30], ConfiguredChannel);
    QCOMPARE(a.module().image()[Word::Serial], quint16(1001));
    QCOMPARE(b.module().image()[Word::Serial], quint16(2002));

    // The modules stay in after their restart: polled, answering, never programmed twice.
    QTRY_COMPARE(slotAt(0).state(), SlotSteps::State::TakeOut);
    QSignalSpy pollsA(&a, &ModuleSimulator::answered);
    QTRY_VERIFY_WITH_TIMEOUT(pollsA.count() >= 2, 5000);
    QCOMPARE(slotAt(0).state(), SlotSteps::State::TakeOut);

    // Slot 2: another module in its place starts a unit at once; slot 1: the same module back
    // after the absence time is a rework.
    b.takeOut();
    SimModule other;
    other.setSerial(3003);
    b.putIn(other);
    const std::optional<SimModule> first = a.takeOut();
    QTRY_COMPARE_WITH_TIMEOUT(slotAt(0).state(), SlotSteps::State::Waiting, 5000);
    a.putIn(*first);
    QTRY_COMPARE_WITH_TIMEOUT(m_ended.size(), 4, 20000);
    QHash<qint64, UnitRecord> bySerial;
    for (const UnitRecord &r : std::as_const(m_ended))
        bySerial.insert(r.moduleSerial, r);
    QCOMPARE(bySerial[3003].outcome, UnitOutcome::Pass);
    QVERIFY(!bySerial[3003].rework);
    QCOMPARE(bySerial[1001].outcome, UnitOutcome::Pass);
    QVERIFY(bySerial[1001].rework);
    QCOMPARE(bySerial[1001].counterBefore, m_ended[0].counterAfter); // it is the module programmed before

    m_station->stop();
    QTRY_VERIFY(m_station->isFinished());
    const QList<UnitRecord> journal = journalRecords();
    QCOMPARE(journal.size(), 4);
    for (const UnitRecord &r : journal)
        QCOMPARE(r.outcome, UnitOutcome::Pass);
    QCOMPARE(m_station->totals().passed, 4);
    QCOMPARE(m_station->totals().firstPassYield, 1.0); // three modules, each passed at once
}

void TestStation::oneUnit_failsAtItsStepWithItsReason_data()
{
    QTest::addColumn<RecipeChoice>("recipe");
    QTest::addColumn<quint8>("faultOn"); // 0: none
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("faultAfter"); // that command's answers given right first
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("step");   // empty: none failed
    QTest::addColumn<QString>("reason");
    const RecipeChoice noFirmware{false, std::nullopt};
    // The simulated module measures -77 dBm; the limits are inclusive.
    const RecipeChoice atMinimum{false, Recipe::RadioCheck{3, -77, -40}};
    const RecipeChoice aboveMaximum{false, Recipe::RadioCheck{3, -100, -78}};
    QTest::newRow("radio check at its lower limit") << atMinimum << quint8(0) << "" << 0 << "PASS" << "" << "";
    QTest::newRow("radio check above its upper limit")
        << aboveMaximum << quint8(0) << "" << 0 << "FAIL" << "radio_check" << "rssi_out_of_limits";
    // The poll's read that found the module identifies it; the configuration reads it again.
    QTest::newRow("module silent after it was found")
        << noFirmware << Command::ReadConfig << "silent" << 1 << "FAIL" << "configuration" << "module_removed";
    QTest::newRow("configuration data refused")
        << noFirmware << Command::WriteData << "bad-checksum" << 0 << "FAIL" << "configuration" << "faulty_reply";
    QTest::newRow("restart garbled") << noFirmware << Command::Reset << "wrong-start" << 0 << "FAIL" << "restart"
                                     << "faulty_reply";
    QTest::newRow("no answer to the boot command: the countdown starts it all the same")
        << RecipeChoice{} << Command::Boot << "silent" << 0 << "PASS" << "" << "";
}

void TestStation::oneUnit_failsAtItsStepWithItsReason()
{
    QFETCH(RecipeChoice, recipe);
    QFETCH(quint8, faultOn);
    QFETCH(QString, fault);
    QFETCH(int, faultAfter);
    makeRecipe(recipe);
    ModuleSimulator &sim = addModule(4711);
    if (faultOn != 0) {
        const std::optional<SimFault> parsed = SimFault::parse(fault);
        QVERIFY(parsed);
        if (faultAfter == 0) {
            sim.setFault(faultOn, *parsed, 99);
        } else {
            // Good answers first, then the fault for every one after.
            auto answered = std::make_shared<int>(0);
            connect(&sim, &ModuleSimulator::answered, this, [&sim, faultOn, parsed, faultAfter, answered](quint8 request) {
                if (request == faultOn && ++*answered == faultAfter)
                    sim.setFault(faultOn, *parsed, 99);
            });
        }
    }
    Station::Setup setup;
    setup.units = 1;
    startStation(setup);
    QTRY_VERIFY_WITH_TIMEOUT(m_station->isFinished(), 30000);
    QCOMPARE(m_ended.size(), 1);
    const UnitRecord &r = m_ended[0];
    QTEST(unitOutcomeName(r.outcome), "outcome");
    QTEST(r.failedStep ? unitStepName(*r.failedStep) : QString(), "step");
    QTEST(r.reasonCode, "reason");
    QCOMPARE(r.moduleSerial, 4711);
    if (recipe.radioCheck) {
        QVERIFY(r.radioCheck);
        QCOMPARE(r.radioCheck->readingsDbm, (QList<int>{-77, -77, -77}));
        QCOMPARE(r.radioCheck->medianDbm, -77);
    }
    const QList<UnitRecord> journal = journalRecords();
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal[0].outcome, r.outcome);
    QCOMPARE(journal[0].reasonCode, r.reasonCode);
    QVERIFY(m_station->allPassed() == (r.outcome == UnitOutcome::Pass));
}

void TestStation::pulledOutInItsUpdate_failsThatSlotOnly_thenPutBack_data()
{
    QTest::addColumn<bool>("midUpdate"); // else as it takes the boot command
    QTest::addColumn<QString>("stepsAfter");
    QTest::newRow("pulled mid-update: put back, it is recovered from its bootloader")
        << true << "identify=SKIP firmware=PASS configuration=PASS radio_check=SKIP restart=PASS";
    QTest::newRow("pulled at the boot command: put back, it is a module as any")
        << false << "identify=PASS firmware=PASS configuration=PASS radio_check=SKIP restart=PASS";
}

void TestStation::pulledOutInItsUpdate_failsThatSlotOnly_thenPutBack()
{
    QFETCH(bool, midUpdate);
    makeRecipe();
    ModuleSimulator &a = addModule(1001);
    addModule(2002);
    std::optional<SimModule> pulled;
    const auto pull = [&] {
        if (!pulled)
            pulled = a.takeOut();
    };
    if (midUpdate)
        connect(&a, &ModuleSimulator::rowWritten, this, pull);
    else
        connect(&a, &ModuleSimulator::bootloaderEntered, this, pull);
    startStation();
    QTRY_COMPARE_WITH_TIMEOUT(m_ended.size(), 2, 30000);
    QVERIFY(pulled);
    QCOMPARE(pulled->applicationComplete, !midUpdate); // cut off in the middle of its update, or before
    QHash<QString, UnitRecord> bySlot;
    for (const UnitRecord &r : std::as_const(m_ended))
        bySlot.insert(r.slot, r);
    QCOMPARE(bySlot["Slot 1"].outcome, UnitOutcome::Fail);
    QCOMPARE(bySlot["Slot 1"].failedStep, UnitStep::Firmware);
    QCOMPARE(bySlot["Slot 1"].reasonCode, QStringLiteral("module_removed"));
    QVERIFY(bySlot["Slot 1"].endMs - bySlot["Slot 1"].startMs < 10000); // told at once, not at the step's limit
    QCOMPARE(bySlot["Slot 2"].outcome, UnitOutcome::Pass);

    // Put back: a module left in its bootloader is heard by its countdown and recovered by the
    // firmware step; its serial number is read once it runs again.
    QTRY_COMPARE_WITH_TIMEOUT(slotAt(0).state(), SlotSteps::State::Waiting, 5000);
    a.putIn(*pulled);
    QTRY_COMPARE_WITH_TIMEOUT(m_ended.size(), 3, 40000);
    const UnitRecord &again = m_ended[2];
    QCOMPARE(again.slot, QStringLiteral("Slot 1"));
    QCOMPARE(again.outcome, UnitOutcome::Pass);
    QTEST(stepList(again), "stepsAfter");
    QCOMPARE(again.moduleSerial, 1001);
    QCOMPARE(again.firmwareBefore.isEmpty(), midUpdate); // a bootloader tells no version
    QCOMPARE(again.firmwareAfter, QStringLiteral("01.30"));
    QVERIFY(a.module().bootloader().applicationComplete());
}

void TestStation::swappedDuringItsUnit_failsAsAnotherModule()
{
    makeRecipe();
    ModuleSimulator &sim = addModule(1001);
    // Right after its update another module is in the fixture: it must not be configured
    // under the first one's record.
    connect(&sim, &ModuleSimulator::bootloaderLeft, this, [&sim] {
        SimModule other;
        other.setSerial(2002);
        sim.putIn(other);
    });
    Station::Setup setup;
    setup.units = 1;
    startStation(setup);
    QTRY_VERIFY_WITH_TIMEOUT(m_station->isFinished(), 30000);
    QCOMPARE(m_ended.size(), 1);
    QCOMPARE(m_ended[0].failedStep, UnitStep::Configuration);
    QCOMPARE(m_ended[0].reasonCode, QStringLiteral("module_changed"));
    QCOMPARE(m_ended[0].moduleSerial, 1001);
    QVERIFY(sim.module().image()[30] != ConfiguredChannel); // the other module was not written
}

void TestStation::requiredWorkOrder_holdsTheUnitsUntilOneIsGiven()
{
    makeRecipe({false, std::nullopt, true});
    ModuleSimulator &sim = addModule(1001);
    startStation();
    QVERIFY(m_station->waitsForWorkOrder());
    QSignalSpy answered(&sim, &ModuleSimulator::answered);
    QTRY_VERIFY_WITH_TIMEOUT(answered.count() >= 2, 5000); // found, and left alone
    QCOMPARE(slotAt(0).state(), SlotSteps::State::Waiting);
    m_station->setOperatorName(QStringLiteral("Anna"));
    m_station->setWorkOrder(QStringLiteral("WO-2026-0815"));
    QVERIFY(!m_station->waitsForWorkOrder());
    QTRY_COMPARE_WITH_TIMEOUT(m_ended.size(), 1, 15000);
    QCOMPARE(m_ended[0].workOrder, QStringLiteral("WO-2026-0815"));
    QCOMPARE(m_ended[0].operatorName, QStringLiteral("Anna"));
}

void TestStation::stopAndAbort_whileAUnitRuns_data()
{
    QTest::addColumn<bool>("abort");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("stop: the unit finishes") << false << "PASS";
    QTest::newRow("stop, then abort") << true << "ABORTED";
}

void TestStation::stopAndAbort_whileAUnitRuns()
{
    QFETCH(bool, abort);
    makeRecipe();
    ModuleSimulator &sim = addModule(1001);
    bool stopped = false;
    connect(&sim, &ModuleSimulator::rowWritten, this, [&] {
        if (std::exchange(stopped, true))
            return;
        m_station->stop();
        QVERIFY(!m_station->isFinished()); // the running unit holds it
        if (abort)
            m_station->abort();
    });
    startStation();
    QTRY_VERIFY_WITH_TIMEOUT(m_station->isFinished(), 30000);
    QCOMPARE(m_ended.size(), 1);
    QTEST(unitOutcomeName(m_ended[0].outcome), "outcome");
    QCOMPARE(journalRecords().value(0).outcome, m_ended[0].outcome);
    QCOMPARE(slotAt(0).state(), SlotSteps::State::Stopped);
    if (abort) {
        // The aborted update was told to end: the module's bootloader does not wait on.
        QCOMPARE(m_ended[0].failedStep, UnitStep::Firmware);
        QTRY_VERIFY(!sim.module().bootloader().isRunning());
    }
}

void TestStation::journalFull_stopsTheSlotsBeforeAnyModuleIsProgrammed()
{
    makeRecipe();
    ModuleSimulator &sim = addModule(1001);
    // The journal's table page nearly full, and the database may not grow: the unit's record
    // cannot be written, as on a full disk.
    const QString path = m_dir->filePath(QStringLiteral("journal.sqlite"));
    {
        QString error;
        QVERIFY(openSqliteJournal(path, QStringLiteral("setup"), {}, &error));
        JournalConnection filler(path, JournalConnection::Access::ReadWrite);
        QVERIFY(filler.open(&error));
        QVERIFY2(filler.exec(QStringLiteral("INSERT INTO attempts VALUES ('x', 'setup', '', '', '', NULL, '', '', "
                                            "NULL, NULL, '', '', '', '', '', '', NULL, '', '', 0, 1, 'PASS', NULL, '', "
                                            "'%1', 0)").arg(QString(3900, u'x')), &error), qPrintable(error));
    }
    JournalOpenOptions full;
    full.maxPageCount = 1; // no page beyond those it has
    startStation({}, full);
    QSignalSpy journalFailed(m_station.get(), &Station::journalFailed);
    QTRY_VERIFY_WITH_TIMEOUT(m_station->isFinished(), 10000);
    QCOMPARE(journalFailed.count(), 1);
    QVERIFY2(m_station->journalError().contains(QLatin1String("full")), qPrintable(m_station->journalError()));
    QCOMPARE(slotAt(0).state(), SlotSteps::State::Stopped);
    QVERIFY(m_ended.isEmpty());
    // Found by a poll, and nothing more: no write, no boot command, no restart.
    QVERIFY(sim.received().contains("\xff!"));
    for (const quint8 command : {Command::WriteRequest, Command::WriteData, Command::Boot, Command::Reset})
        QVERIFY2(!sim.received().contains(QByteArray("\xff") + char(command)), qPrintable(QString(QChar(command))));
}

void TestStation::missingPort_isWatchedUntilItComes_andAModuleWithoutSerialIsNoRework()
{
    makeRecipe({false, std::nullopt});
    ModuleSimulator &sim = addModule(0);
    // The fixture's socket, as /dev/serial/by-path names it; nothing is plugged in yet.
    const QString socket = m_dir->filePath(QStringLiteral("pci-0000:00:14.0-usb-0:2:1.0-port0"));
    startStation({}, {}, {socket});
    QSignalSpy notices(m_station.get(), &Station::notice);
    QCOMPARE(slotAt(0).state(), SlotSteps::State::PortMissing);
    QVERIFY(QFile::link(sim.devicePath(), socket));
    QTRY_COMPARE_WITH_TIMEOUT(m_ended.size(), 1, 15000);
    QCOMPARE(m_ended[0].outcome, UnitOutcome::Pass);
    QCOMPARE(m_ended[0].moduleSerial, 0);
    // Without a serial number the same module cannot be told from another: it must leave the
    // line for the absence time, and its next unit is no rework.
    const std::optional<SimModule> module = sim.takeOut();
    QTRY_COMPARE_WITH_TIMEOUT(slotAt(0).state(), SlotSteps::State::Waiting, 5000);
    sim.putIn(*module);
    QTRY_COMPARE_WITH_TIMEOUT(m_ended.size(), 2, 15000);
    QCOMPARE(m_ended[1].outcome, UnitOutcome::Pass);
    QVERIFY(!m_ended[1].rework);
    QCOMPARE(notices.count(), 1); // warned once per slot
    QVERIFY(notices[0][1].toString().contains(QLatin1String("without a serial number")));
}

QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"
