// The operator's window: a tile's text and colour for every state of its slot, the yield chart's
// buckets, and the window run against simulated modules (units, the slot's log, the last
// units, closing while units run, the yield page and an export).
#include "ModuleSimulator.h"
#include "common/StationRecipe.h"
#include "common/TestSupport.h"
#include "core/link/Frames.h"
#include "core/station/Station.h"
#include "core/workflow/Clock.h"
#include "station/StationOptionsParse.h"
#include "station/StationTexts.h"
#include "station/StationTile.h"
#include "station/StationWindow.h"
#include "station/YieldCharts.h"
#include "station/YieldDialog.h"
#include "station/YieldSeries.h"
#include "journal/SqliteJournal.h"
#include "station/OffThread.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <vector>

using SlotSteps::State;

namespace {

// Checks the station operator window in three layers: pure functions that turn a slot, unit
// records or arguments into display values, the off-thread helper that hands a worker's result
// back to its receiver, and whole StationWindow instances run against ModuleSimulator fixtures.
// Window tests add their simulators with addModule before calling makeWindow, because makeWindow
// builds one slot per simulator already in m_sims. init gives each test a fresh temporary
// directory and scripted interaction. cleanup destroys the simulators and then waits for all
// off-thread work, so no job finishes after its test. T0 is the fixed reference time for records
// and for the tile's clock.
constexpr qint64 T0 = 1772870400000; // 2026-03-07 08:00:00 UTC

// Builds a finished unit record with the given outcome, failed step and reason code. Every record
// lasts 12300 ms from T0, which is why the finished tile rows expect "12.3 s". Its reasonText is
// what a tile shows for a reason code it has no text of its own for.
UnitRecord ended(UnitOutcome outcome, std::optional<UnitStep> step = std::nullopt, const QString &code = QString())
{
    UnitRecord r;
    r.outcome = outcome;
    r.failedStep = step;
    r.reasonCode = code;
    r.reasonText = QStringLiteral("journal text");
    r.startMs = T0;
    r.endMs = T0 + 12300;
    return r;
}

// Slot view named "Platz 1" on a fixed port. The serial defaults to 104711; rows pass -1 or 0 to
// reach the cases without a serial number.
SlotView view(State state, std::optional<UnitRecord> last = std::nullopt, qint64 serial = 104711)
{
    SlotView v;
    v.name = QStringLiteral("Platz 1");
    v.port = QStringLiteral("/dev/ttyUSB0");
    v.state = state;
    v.serial = serial;
    v.last = last;
    return v;
}

} // namespace

// Registers SlotView so QTest can carry it as a data column of tile_showsTheSlotsState_data.
Q_DECLARE_METATYPE(SlotView)

class TestStationWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tile_showsTheSlotsState_data();
    void tile_showsTheSlotsState();
    void rateSeries_bucketsUnitsAndFirstPasses();
    void offThread_resultReachesOnlyAWindowStillThere_data();
    void offThread_resultReachesOnlyAWindowStillThere();
    void options_data();
    void options();
    void window_runsUnitsAndShowsThem();
    void yield_perStationOfALine_andAServerOutOfReach();
    void window_closedWhileUnitsRun_data();
    void window_closedWhileUnitsRun();

private:
    ModuleSimulator &addModule(quint16 serial);
    // Returns nullptr when the recipe cannot be written, so each caller must QVERIFY the result
    // before using it.
    std::unique_ptr<StationWindow> makeWindow(bool manualStart = false);

    // Recreated by init for each test; it holds the recipe, journal and export files that the
    // window tests write.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Their order fixes the slots' names and ports in makeWindow. cleanup destroys them before
    // waiting on off-thread work.
    std::vector<std::unique_ptr<ModuleSimulator>> m_sims;
    // Supplies queued answers and file names whenever the window asks, and records the questions
    // and preferred buttons for checks.
    ScriptedUserInteraction m_ui;
    SystemClock m_clock;
};

void TestStationWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Replaced with a default-constructed instance so answers and questions left over from the
    // previous test do not carry over.
    m_ui = ScriptedUserInteraction();
}

void TestStationWindow::cleanup()
{
    // Simulators go first, then any off-thread job still running is waited for, so none completes
    // against objects of a finished test.
    m_sims.clear();
    OffThread::waitForAll();
}

void TestStationWindow::offThread_resultReachesOnlyAWindowStillThere_data()
{
    // Three cases: the result is delivered; the receiver is destroyed before the worker returns;
    // or waitForAll runs before the event loop could deliver the result.
    QTest::addColumn<bool>("closedFirst");
    QTest::addColumn<bool>("programEnds"); // the window's loop has ended: the result is never handed over
    QTest::newRow("window still there") << false << false;
    QTest::newRow("window closed while the work runs") << true << false;
    QTest::newRow("program ends while the work runs") << false << true;
}

void TestStationWindow::offThread_resultReachesOnlyAWindowStillThere()
{
    QFETCH(bool, closedFirst);
    QFETCH(bool, programEnds);
    // The receiver is a bare QObject; only its lifetime matters to runOffThread here.
    auto window = std::make_unique<QObject>();
    // The worker blocks on this semaphore until release. That lets the test destroy the receiver,
    // or call waitForAll, before the work has returned.
    QSemaphore go;
    std::atomic<bool> worked = false;
    QList<int> results;
    QThread *resultThread = nullptr;
    // The first lambda runs on another thread. The second lambda takes the result and is tied to
    // the receiver's lifetime.
    runOffThread<int>(
        window.get(),
        [&] {
            go.acquire();
            worked = true;
            return 42;
        },
        [&](int result) {
            results << result;
            resultThread = QThread::currentThread();
        });
    // Destroying the receiver before releasing the worker makes sure the result arrives after the
    // receiver is gone.
    if (closedFirst)
        window.reset();
    go.release();
    // waitForAll must let the work itself finish, yet leave the result undelivered even after
    // pending events are processed.
    if (programEnds) {
        OffThread::waitForAll();
        QVERIFY(worked);
        QVERIFY(OffThread::running().isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(results.isEmpty());
        return;
    }
    // QTRY processes events while it polls, which is how the queued result reaches this thread
    // before the checks.
    QTRY_VERIFY(OffThread::running().isEmpty());
    QVERIFY(worked);
    QCOMPARE(results, closedFirst ? QList<int>{} : QList<int>{42});
    // The result callback must have run on the test's own thread, not on the worker's.
    if (!closedFirst)
        QCOMPARE(resultThread, QThread::currentThread());
}

void TestStationWindow::tile_showsTheSlotsState_data()
{
    QTest::addColumn<SlotView>("slot");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<bool>("start");
    // tileLook is called with T0 and T0 + 4500. That 4500 ms gap is the "4.5 s" this running row
    // expects, while finished rows show their record's own 12300 ms.
    SlotView running = view(State::Running);
    running.step = UnitStep::Firmware;
    running.percent = 45;
    // Serial -1 shows no serial text, and the detail names the port that is missing.
    QTest::newRow("port missing") << view(State::PortMissing, std::nullopt, -1) << false << "Port fehlt"
                                  << "/dev/ttyUSB0" << TileColours::Missing << "" << "" << false << false;
    // A waiting slot shows neither the last unit's serial nor its time, even though a finished
    // record is present.
    QTest::newRow("waiting, the last module gone") << view(State::Waiting, ended(UnitOutcome::Pass)) << false
                                                   << "Warte auf Modul" << "" << TileColours::Idle << "" << ""
                                                   << false << false;
    // Only with the manual flag does a ready slot get the start-button text and a visible start
    // button.
    QTest::newRow("ready, manual") << view(State::Ready) << true << "Bereit – Start drücken" << ""
                                   << TileColours::Ready << "Seriennummer 104711" << "" << false << true;
    QTest::newRow("running") << running << false << "Läuft: Firmware 45 %" << "" << TileColours::Running
                             << "Seriennummer 104711" << "4.5 s" << true << false;
    QTest::newRow("pass, take it out") << view(State::TakeOut, ended(UnitOutcome::Pass)) << false << "PASS"
                                       << "Modul entnehmen" << TileColours::Pass << "Seriennummer 104711" << "12.3 s"
                                       << false << false;
    UnitRecord rework = ended(UnitOutcome::Pass);
    rework.rework = true;
    QTest::newRow("rework") << view(State::TakeOut, rework) << false << "PASS (Nacharbeit)" << "Modul entnehmen"
                            << TileColours::Pass << "Seriennummer 104711" << "12.3 s" << false << false;
    // The step name and the reason code's text are joined with a dash. The record's reasonText is
    // not used for a known code.
    QTest::newRow("fail, no answer in the firmware step")
        << view(State::TakeOut, ended(UnitOutcome::Fail, UnitStep::Firmware, "module_removed")) << false
        << "FEHLER: Firmware – keine Antwort" << "Modul entnehmen" << TileColours::Fail << "Seriennummer 104711"
        << "12.3 s" << false << false;
    // An Error outcome gets the same "FEHLER" heading and fail colour as a Fail outcome.
    QTest::newRow("error of the station") << view(State::TakeOut, ended(UnitOutcome::Error, UnitStep::Identify,
                                                                         "port_unavailable"))
                                          << false << "FEHLER: Erkennen – Port nicht verfügbar" << "Modul entnehmen"
                                          << TileColours::Fail << "Seriennummer 104711" << "12.3 s" << false << false;
    // An unknown reason code falls back to the record's reasonText after the step name.
    QTest::newRow("a reason this window does not know") << view(State::TakeOut, ended(UnitOutcome::Fail,
                                                                                     UnitStep::RadioCheck, "new_code"))
                                                        << false << "FEHLER: Funkprüfung – journal text"
                                                        << "Modul entnehmen" << TileColours::Fail
                                                        << "Seriennummer 104711" << "12.3 s" << false << false;
    QTest::newRow("aborted, stopped") << view(State::Stopped, ended(UnitOutcome::Aborted, UnitStep::Configuration,
                                                                    "aborted"))
                                      << false << "ABGEBROCHEN: vom Bediener abgebrochen" << "Gestoppt"
                                      << TileColours::Aborted << "Seriennummer 104711" << "12.3 s" << false << false;
    // Serial 0 shows "ohne Seriennummer". Without the manual flag, a ready slot gets no start
    // button.
    QTest::newRow("a module without a serial number") << view(State::Ready, std::nullopt, 0) << false << "Bereit" << ""
                                                      << TileColours::Ready << "ohne Seriennummer" << "" << false
                                                      << false;
}

void TestStationWindow::tile_showsTheSlotsState()
{
    QFETCH(SlotView, slot);
    QFETCH(bool, manual);
    const TileLook look = tileLook(slot, manual, T0, T0 + 4500);
    QCOMPARE(look.title, QStringLiteral("Platz 1"));
    QTEST(look.state, "state");
    QTEST(look.detail, "detail");
    QTEST(look.background, "colour");
    QTEST(look.serial, "serial");
    QTEST(look.time, "time");
    QTEST(look.progressVisible, "progress");
    QTEST(look.startButton, "start");
    // And the tile shows it so.
    StationTile tile;
    tile.setLook(look);
    QCOMPARE(control<QLabel>(&tile, "state")->text(), look.state);
    QCOMPARE(tile.palette().color(QPalette::Window), look.background);
    QCOMPARE(control<QPushButton>(&tile, "start")->isVisibleTo(&tile), look.startButton);
}

void TestStationWindow::rateSeries_bucketsUnitsAndFirstPasses()
{
    const qint64 hour = 3600000;
    auto unit = [](qint64 serial, UnitOutcome outcome, qint64 endMs) {
        UnitRecord r = ended(outcome);
        r.moduleSerial = serial;
        r.endMs = endMs;
        return r;
    };
    // A failed first attempt and its passing rework an hour later; a module without a serial
    // number; one ended exactly at the end (outside); one still running.
    const QList<UnitRecord> records = {unit(1, UnitOutcome::Fail, T0 + 10), unit(1, UnitOutcome::Pass, T0 + hour),
                                       unit(2, UnitOutcome::Pass, T0 + hour + 5), unit(0, UnitOutcome::Pass, T0 + hour - 1),
                                       unit(3, UnitOutcome::Pass, T0 + 2 * hour), unit(4, UnitOutcome::Running, 0)};
    const QList<RateBucket> buckets = rateSeries(records, T0, T0 + 2 * hour, hour);
    QCOMPARE(buckets, (QList<RateBucket>{{T0, 2, 2, 1}, {T0 + hour, 2, 1, 1}}));
    // A range with equal start and end yields no buckets at all.
    QVERIFY(rateSeries(records, T0, T0, hour).isEmpty());
}

void TestStationWindow::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // Slots are given both as separate arguments and in the "--slot=" form. The test then checks
    // two slots, manual start and the work order.
    QTest::newRow("everything") << QStringList{"L.recipe", "--slot", "1=COM1", "--slot=2=usb:QVK1", "--start", "manual",
                                               "--journal", "postgresql://db/velka", "--order", "WO-1"}
                                << "";
    // Two slots on the same device must be rejected.
    QTest::newRow("one slot twice") << QStringList{"--slot", "1=COM1", "--slot", "2=COM1"} << "same device";
    QTest::newRow("bad slot") << QStringList{"--slot", "1"} << "NAME=PORT";
    QTest::newRow("bad start") << QStringList{"--start", "later"} << "auto or manual";
    QTest::newRow("two recipes") << QStringList{"a.recipe", "b.recipe"} << "one recipe, not 2";
    QTest::newRow("unknown option") << QStringList{"--fast"} << "fast";
}

void TestStationWindow::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const ParsedStationOptions parsed = parseStationOptions(arguments);
    // An empty expected error means parsing must succeed; otherwise the message only has to
    // contain the expected fragment.
    QVERIFY2(error.isEmpty() ? parsed.error.isEmpty() : parsed.error.contains(error), qPrintable(parsed.error));
    if (error.isEmpty()) {
        QCOMPARE(parsed.options.slotPorts.size(), 2);
        QVERIFY(parsed.options.manualStart);
        QCOMPARE(parsed.options.workOrder, QStringLiteral("WO-1"));
    }
}

ModuleSimulator &TestStationWindow::addModule(quint16 serial)
{
    // Each simulator is held by unique_ptr, so the returned reference stays valid when the vector
    // grows.
    m_sims.push_back(moduleInFixture(serial));
    return *m_sims.back();
}

std::unique_ptr<StationWindow> TestStationWindow::makeWindow(bool manualStart)
{
    // Writes a recipe with the firmware step off, then points the options at line.recipe and a
    // journal in the test's temporary directory.
    StationRecipe withoutFirmware;
    withoutFirmware.firmware = false;
    const LoadedRecipe recipe = withoutFirmware.write(m_dir->path());
    if (!recipe.ok())
        return nullptr;
    StationOptions options;
    options.recipe = m_dir->filePath(QStringLiteral("line.recipe"));
    options.journal = m_dir->filePath(QStringLiteral("journal.sqlite"));
    options.station = QStringLiteral("window");
    options.manualStart = manualStart;
    // Slots are named "Platz 1", "Platz 2", … in the order the simulators were added.
    for (size_t i = 0; i < m_sims.size(); ++i)
        options.slotPorts << SlotPort{QStringLiteral("Platz %1").arg(i + 1), m_sims[i]->devicePath()};
    auto window = std::make_unique<StationWindow>(options, m_ui, m_clock);
    window->show();
    return window;
}

void TestStationWindow::window_runsUnitsAndShowsThem()
{
    addModule(1001);
    addModule(2002);
    // Manual start: units wait for an operator's start instead of running on their own.
    std::unique_ptr<StationWindow> window = makeWindow(true);
    QVERIFY(window);
    QCOMPARE(control<QLabel>(window.get(), "recipeName")->text(), QStringLiteral("Rezept: Linie 1"));
    auto *startStop = control<QPushButton>(window.get(), "startStop");
    QTRY_VERIFY(startStop->isEnabled()); // once the journal is open
    startStop->click();
    // Manual start: both modules wait for the operator; Enter starts them.
    QTRY_COMPARE_WITH_TIMEOUT(window->tiles()[1]->look().state, StationTexts::ReadyManual, 5000);
    QTRY_COMPARE(window->tiles()[0]->look().startButton, true);
    QVERIFY(!window->openRecipe(m_dir->filePath(QStringLiteral("line.recipe")))); // not while it runs
    // Enter, unless a typed work order or name takes it.
    control<QPushButton>(window.get(), "startAll")->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Return);
    // The longer timeouts cover whole units running against the simulators.
    QTRY_COMPARE_WITH_TIMEOUT(window->tiles()[0]->look().state, StationTexts::Pass, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(window->tiles()[1]->look().state, StationTexts::Pass, 15000);
    QCOMPARE(window->tiles()[0]->look().detail, StationTexts::TakeOut);
    QCOMPARE(window->tiles()[0]->look().background, TileColours::Pass);

    const auto *recent = control<QTableWidget>(window.get(), "recentUnits");
    // Both units appear. Row 0, column 3 holds the outcome text.
    QCOMPARE(recent->rowCount(), 2);
    QCOMPARE(recent->item(0, 3)->text(), QStringLiteral("PASS"));
    // startsWith leaves room for whatever the totals line shows after the counts.
    QTRY_VERIFY(control<QLabel>(window.get(), "totals")->text().startsWith(QLatin1String("PASS 2    FEHLER 0    Erstausbeute 100.0 %")));

    // A click on a tile: that slot's log of its last unit.
    QTest::mouseClick(window->tiles()[1], Qt::LeftButton);
    // The log dialog is named after the clicked tile's number, here the second slot.
    auto *log = window->findChild<QDialog *>(QStringLiteral("slotLog2"));
    QVERIFY(log);
    const QString text = log->findChild<QPlainTextEdit *>()->toPlainText();
    QVERIFY2(text.contains(QLatin1String("Seriennummer 2002")) && text.contains(QLatin1String("Verify ok"))
                 && text.endsWith(QLatin1String("PASS")),
             qPrintable(text));

    // The yield page reads the journal off the window's thread (once the units' completions
    // are on the disk), and exports it.
    for (const auto &slot : window->station()->stationSlots())
        QTRY_VERIFY(!slot->isCompleting());
    // showYield returns the dialog at once; loading finishes later, so isLoading is polled.
    YieldDialog *yield = window->showYield();
    QTRY_VERIFY(!yield->isLoading());
    QVERIFY2(yield->summary().startsWith(QLatin1String("2 Einheiten, PASS 2, FEHLER 0, Erstausbeute 100.0 %")),
             qPrintable(yield->summary()));
    int units = 0;
    for (const RateBucket &b : yield->rateChart().series())
        units += b.units;
    QCOMPARE(units, 2);
    // The scripted save dialog will answer the export with this path.
    m_ui.saveNames << m_dir->filePath(QStringLiteral("units.csv"));
    QSignalSpy exported(yield, &YieldDialog::exported);
    yield->findChildren<QPushButton *>().at(1)->click(); // "Export CSV …" (after "Aktualisieren")
    QTRY_COMPARE(exported.count(), 1);
    QFile csv(m_dir->filePath(QStringLiteral("units.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll().count("\r\n"), 3); // the header and two units
}

void TestStationWindow::yield_perStationOfALine_andAServerOutOfReach()
{
    // Two stations of a line in one journal, the last hour.
    const QString path = m_dir->filePath(QStringLiteral("line.sqlite"));
    // The records sit a minute before now, so the later Shift period finds them, while the chosen
    // hour from T0 yields "0 Einheiten".
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QList<std::tuple<QString, qint64, UnitOutcome>> units = {
        {QStringLiteral("A"), 1, UnitOutcome::Fail}, {QStringLiteral("A"), 1, UnitOutcome::Pass},
        {QStringLiteral("B"), 2, UnitOutcome::Pass}};
    qint64 startMs = now - 60000; // one after the other: the failed attempt is the first
    for (const auto &[station, serial, outcome] : units) {
        QString error;
        // Each record opens the same SQLite file under its own station name.
        std::unique_ptr<SqliteJournal> journal = openSqliteJournal(path, station, {}, &error);
        QVERIFY2(journal, qPrintable(error));
        // Failed records get the Configuration step and "verify_mismatch", which the failure chart
        // later labels "Konfiguration – Verify-Fehler".
        UnitRecord r = ended(outcome, outcome == UnitOutcome::Fail ? std::optional(UnitStep::Configuration) : std::nullopt,
                             outcome == UnitOutcome::Fail ? QStringLiteral("verify_mismatch") : QString());
        // Each attempt gets its own id, so each record is stored as a separate attempt.
        r.attemptId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        r.station = station;
        r.moduleSerial = serial;
        r.startMs = startMs;
        r.endMs = startMs + 500;
        startMs += 1000;
        // Waiting for attemptCompleted makes sure the record is stored before the next journal
        // opens the file and before the dialog reads it.
        QSignalSpy completed(journal.get(), &StationJournal::attemptCompleted);
        journal->beginAttempt(r);
        journal->completeAttempt(r);
        QTRY_COMPARE(completed.count(), 1);
    }
    YieldDialog yield(path, m_ui);
    // Another period chosen while the first is read: only the last one asked for is shown.
    QSignalSpy loaded(&yield, &YieldDialog::loaded);
    yield.refresh();
    control<QDateTimeEdit>(&yield, "periodFrom")->setDateTime(QDateTime::fromMSecsSinceEpoch(T0));
    control<QDateTimeEdit>(&yield, "periodTo")->setDateTime(QDateTime::fromMSecsSinceEpoch(T0 + 3600000));
    yield.setPeriod(YieldDialog::Period::Chosen);
    // With no off-thread work left and queued results delivered, exactly one loaded signal means
    // the earlier refresh's result was dropped.
    QTRY_VERIFY(OffThread::running().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(loaded.count(), 1);
    QVERIFY2(yield.summary().startsWith(QLatin1String("0 Einheiten")), qPrintable(yield.summary()));
    yield.setPeriod(YieldDialog::Period::Shift);
    QTRY_VERIFY(!yield.isLoading());
    // Station A's serial 1 fails first and then passes, so first-pass yield is 0.0 % and final
    // yield 100.0 %. B's only unit passes first, so both are 100.0 %.
    QCOMPARE(yield.stationSummary(), QStringLiteral("A: 2 Einheiten, PASS 1, Erstausbeute 0.0 %, Endausbeute 100.0 %\n"
                                                    "B: 1 Einheiten, PASS 1, Erstausbeute 100.0 %, Endausbeute 100.0 %"));
    QCOMPARE(yield.failureChart().labels(), QStringList{"Konfiguration – Verify-Fehler (1)"});

    // A line's server out of reach: the window says so and starts nothing, and never waits.
    StationOptions options;
    // The journal option names a server that cannot be reached.
    options.journal = QStringLiteral("postgresql://%2Fnonexistent%2Fvelka/velka");
    options.slotPorts << SlotPort{QStringLiteral("Platz 1"), QStringLiteral("/nonexistent/ttyUSB0")};
    StationWindow window(options, m_ui, m_clock);
    window.show();
    // The journal is not open directly after construction, and the constructor returned without
    // waiting for the server.
    QVERIFY(!window.isJournalOpen());
    QTRY_VERIFY2_WITH_TIMEOUT(control<QLabel>(&window, "journalState")->text().startsWith(QStringLiteral("Journal nicht verfügbar:")),
                              qPrintable(control<QLabel>(&window, "journalState")->text()), 15000);
    QVERIFY(!control<QPushButton>(&window, "startStop")->isEnabled());
}

void TestStationWindow::window_closedWhileUnitsRun_data()
{
    QTest::addColumn<bool>("abort");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("the unit finishes, then the window closes") << false << "PASS";
    QTest::newRow("asked again: the unit is aborted") << true << "ABORTED";
}

void TestStationWindow::window_closedWhileUnitsRun()
{
    QFETCH(bool, abort);
    ModuleSimulator &sim = addModule(1001);
    std::unique_ptr<StationWindow> window = makeWindow();
    QVERIFY(window);
    QTRY_VERIFY(window->isJournalOpen());
    // Auto start is the default here, so the unit begins as soon as the module is seen.
    window->startStation();
    QSignalSpy begun(window->station(), &Station::unitBegun);
    QSignalSpy unitEnded(window->station(), &Station::unitEnded);
    QTRY_COMPARE_WITH_TIMEOUT(begun.count(), 1, 5000);
    // The module answers slowly, so the unit is still running when the window is closed.
    sim.setFault(Command::WriteRequest, *SimFault::parse(u"delay:400"), 1);
    // The first answer confirms closing while units run. The second is used only by a second close
    // and decides whether to abort.
    m_ui.answers = {true, abort};
    // close returns false: the window stays visible and waits for the unit instead of closing at
    // once.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QCOMPARE(m_ui.questions, QStringList{StationTexts::AskCloseRunning});
    if (abort) {
        // A second close asks to abort, with Cancel as the preferred button.
        QVERIFY(!window->close());
        QCOMPARE(m_ui.questions.last(), StationTexts::AskAbortRunning);
        QCOMPARE(m_ui.preferred.last(), UserInteraction::DefaultButton::Cancel);
    }
    // The window hides itself once the unit has ended, whether it finished or was aborted.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 15000);
    QCOMPARE(unitEnded.count(), 1);
    // Argument 1 of unitEnded carries the unit's record.
    QTEST(unitOutcomeName(unitEnded[0][1].value<UnitRecord>().outcome), "outcome");
}

QTEST_MAIN(TestStationWindow)
#include "tst_stationwindow.moc"
