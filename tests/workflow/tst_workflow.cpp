// The read, verify and write sequence end to end: the whole program on a real
// pseudo-terminal, with the simulated module on the other side.
#include "common/RunningProgram.h"
#include "core/link/DeviceLink.h"
#include "core/link/Request.h"
#include "core/link/RequestEngine.h"
#include "core/workflow/ConfigDocument.h"
#include "core/workflow/ConfigWorkflow.h"
#include "core/outputs/DigTab.h"
#include "core/plan/PlanFile.h"
#include "core/workflow/RadioTest.h"
#include "ui/main/Program.h"
#include "ui/main/TFVelka.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

namespace {
using Lines = QList<QPair<QString, QColor>>;
// Drives the whole configuration program against a simulated module on a pseudo-terminal. Each
// test starts a fresh RunningProgram in init and acts as an operator would, clicking buttons,
// triggering menu actions and answering questions through the scripted ui. It then checks the
// coloured log lines, the document's image, the module's image, the restart count and the buttons'
// enabled state. Expected log output is a list of text and colour pairs; TimeLine is the timestamp
// line expected before a block. The plan tests save a two-station installation file and check that
// questions about a module of another role come before anything is changed.
const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QString TimeLine = QStringLiteral(" -14:05:09-");
// The expected block after a failed request: the timestamp, the heading and the error text, all in
// red, then an empty line with an invalid colour.
const Lines CommunicationError(const QString &text)
{
    return {{TimeLine, Red}, {"Fehler bei Kommunikation", Red}, {text, Red}, {"", QColor()}};
}
} // namespace

// Each test owns one RunningProgram; the private helpers reach its window, document, workflow,
// simulator and named controls.
class TestWorkflow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void write_runsTheWholeSequenceAndRestartsTheModule();
    void read_takesTheModulesImage();
    void read_withWrongImageChecksumStillTakesIt();
    void noModule_reportsTimeoutAfterKnockAndWait();
    void compare_listsWhatAWriteWouldChange_data();
    void compare_listsWhatAWriteWouldChange();
    void cancelled_logsAndChangesNothing_data();
    void cancelled_logsAndChangesNothing();
    void otherCommandsReply_needsNoFollowUp();
    void connectionIndicator_mirrorsThePortMenu();
    void plan_moduleOfAnotherRoleIsNamedBeforeAnythingChanges();
    void plan_closedWhileTheModuleAnswers_data();
    void plan_closedWhileTheModuleAnswers();

private:
    void openMasterAndSlave1Plan(const QTemporaryDir &dir);
    TFVelka *w() { return &m_run->window(); }
    ConfigDocument &doc() { return m_run->document(); }
    ConfigWorkflow &flow() { return m_run->workflow(); }
    ModuleSimulator &sim() { return m_run->sim(); }
    QPushButton *button(const char *name) { return m_run->control<QPushButton>(QLatin1String(name)); }
    // True only when both read and write are enabled; the tests use it as the sign that the
    // workflow is idle again.
    bool buttonsEnabled() { return button("ButRead")->isEnabled() && button("ButWrite")->isEnabled(); }

    std::unique_ptr<RunningProgram> m_run;
};

void TestWorkflow::init()
{
    m_run = std::make_unique<RunningProgram>();
    QString error;
    // Fails the test with the start error if the program cannot be brought up.
    QVERIFY2(m_run->start(&error), qPrintable(error));
}

void TestWorkflow::cleanup()
{
    // Resetting tears the program down before the next test's init starts a new one.
    m_run.reset();
}

void TestWorkflow::write_runsTheWholeSequenceAndRestartsTheModule()
{
    // Word 30 is changed so the module's image can be checked after the write.
    doc().setWord(30, 5); // edited channel
    QMap<QString, bool> buttonsAtLine; // ButWrite's state when each line appeared
    auto *log = m_run->control<QTextEdit>("MInfo");
    // Records the write button's state the first time each line appears as the log's last line;
    // later changes of the same line are ignored.
    connect(log, &QTextEdit::textChanged, this, [&] {
        const QStringList lines = log->toPlainText().split('\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty() && !buttonsAtLine.contains(lines.last()))
            buttonsAtLine[lines.last()] = button("ButWrite")->isEnabled();
    });
    QSignalSpy results(&flow(), &ConfigWorkflow::writeFinished);
    button("ButWrite")->click();
    QCOMPARE(m_run->ui.questions.last(), QStringLiteral("Gerät mit Daten programmieren?\r\n (Gerätedaten werden überschrieben!)"));
    // Right after the click both buttons are disabled while the workflow requests the write.
    QTRY_COMPARE(flow().step(), ConfigWorkflow::Step::RequestingWrite);
    QVERIFY(!button("ButRead")->isEnabled());
    QVERIFY(!button("ButWrite")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(m_run->logContains("Gerät neu gestartet"), 10000);
    QVERIFY(buttonsEnabled());
    QCOMPARE(flow().step(), ConfigWorkflow::Step::Idle);

    const Lines expected{{"alte Parameter vor Neuprogrammierung auslesen...", Black},
                         {"Daten geschrieben", Green},
                         {TimeLine, Black},
                         {"jetzt verify...", Black},
                         {"Verify ok", Green},
                         {TimeLine, Black},
                         {"Gerät neu gestartet", Black},
                         {"", QColor()}};
    // The old parameters are read back first, then written, verified and the module restarted,
    // each block with its colours.
    QCOMPARE(m_run->newLogLines(), expected);
    // Enabled during the read before the write, disabled from the write until the restart.
    QCOMPARE(buttonsAtLine.value("alte Parameter vor Neuprogrammierung auslesen..."), true);
    QCOMPARE(buttonsAtLine.value("Daten geschrieben"), false);
    QCOMPARE(buttonsAtLine.value("Verify ok"), false);
    QCOMPARE(buttonsAtLine.value("Gerät neu gestartet"), false);

    QCOMPARE(results.count(), 1);
    // The edited word reached the module, and the module was restarted exactly once.
    QCOMPARE(int(sim().module().image()[30]), 5);
    QCOMPARE(m_run->restarts(), 1);
    // The verified image is shown, stamped with the program's start date.
    QCOMPARE(m_run->control<QLabel>("Llast")->text(), QStringLiteral(" 7.03.2026"));
}

void TestWorkflow::read_takesTheModulesImage()
{
    // Yes to the read question, which warns that the PC settings will be overwritten.
    m_run->ui.answers << true;
    button("ButRead")->click();
    QCOMPARE(m_run->ui.questions.last(),
             QStringLiteral("Daten vom Gerät auslesen?\r\n (die PC-Einstellungen werden überschrieben!)"));
    QVERIFY(!button("ButRead")->isEnabled());
    QTRY_VERIFY(m_run->logContains("Daten ausgelesen"));
    QCOMPARE(m_run->newLogLines(), (Lines{{TimeLine, Green}, {"Daten ausgelesen", Green}, {"", QColor()}}));
    // After the read, the document's image equals the module's image word for word.
    QCOMPARE(doc().configImage(), sim().module().image());
    QVERIFY(m_run->control<QWidget>("Pread")->isVisible());
    QVERIFY(buttonsEnabled());
    QCOMPARE(m_run->control<QLabel>("LFirmware")->text(), QStringLiteral("01.28"));
    QCOMPARE(m_run->control<QLabel>("LSeriennummer")->text(), QStringLiteral("12.00345"));
    QCOMPARE(m_run->control<QLabel>("Llast")->text(), QStringLiteral(" 5.03.2013"));
    // The report tells what the read told.
    const std::optional<ReportModule> module = w()->reportInput().module;
    QVERIFY(module);
    // The report's module fields are joined with '|' so one comparison checks all three.
    QCOMPARE(module->firmware + '|' + module->serial + '|' + module->customer, QStringLiteral("01.28|12.00345|D000012"));
}

void TestWorkflow::read_withWrongImageChecksumStillTakesIt()
{
    ConfigWords image = ModuleFirmware::factoryImage();
    // Changing word 255 makes the image's checksum wrong. Word 30 = 4 marks the image so the test
    // can see the read still took it.
    image[255] ^= 0x0101;
    image[30] = 4;
    sim().module().setImage(image);
    QSignalSpy beeps(w(), &TFVelka::beeped);
    button("ButRead")->click();
    QTRY_VERIFY(m_run->logContains("ausgelesene Daten sind inkonsistent"));
    QCOMPARE(m_run->newLogLines(), (Lines{{TimeLine, Red}, {"!!! Fehler Checksumme !!!", Red},
                                          {"ausgelesene Daten sind inkonsistent", Red}, {"", QColor()}}));
    // The checksum error beeps once, and the document holds the inconsistent image anyway.
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(int(doc().word(30)), 4);
    QVERIFY(m_run->control<QWidget>("Pread")->isVisible());
}

void TestWorkflow::compare_listsWhatAWriteWouldChange_data()
{
    QTest::addColumn<bool>("edited"); // three settings changed in the window after a read
    QTest::addColumn<QString>("fault"); // on the module's read reply
    QTest::newRow("three words differ") << true << "";
    QTest::newRow("nothing differs") << false << "";
    QTest::newRow("the read fails") << true << "silent";
}

void TestWorkflow::compare_listsWhatAWriteWouldChange()
{
    QFETCH(bool, edited);
    QFETCH(QString, fault);
    m_run->ui.answers << true;
    button("ButRead")->click();
    QTRY_VERIFY(m_run->logContains("Daten ausgelesen"));
    const ConfigWords module = sim().module().image();
    // Picks a channel that differs from the module's: 4 if the module has 3, otherwise 3.
    const quint16 channel = module[Word::Channel] == 3 ? 4 : 3;
    if (edited) {
        doc().setWord(Word::Channel, channel);
        doc().setWord(Word::SystemId, 77);
        DigEntry out2 = *digEntry(doc().outputs(), 2);
        out2.source = 3; // in the table only: the comparison folds it in as a write would
        doc().setOutput(2, out2);
        doc().setWord(Word::Serial, 999); // a factory word: never compared
    }
    // The fault is set on the module's reply to the '!' command, the read used by the comparison.
    if (!fault.isEmpty())
        sim().setFault('!', *SimFault::parse(fault));
    // The image is taken after the edits, so the checks below show that comparing left it
    // untouched.
    const ConfigWords shown = doc().configImage();

    m_run->ui.answers << true;
    m_run->control<QAction>("Mcompare")->trigger();
    // It overwrites nothing, and says so.
    QCOMPARE(m_run->ui.questions.last(),
             QStringLiteral("Gerät auslesen und mit den PC-Einstellungen vergleichen?\r\n"
                            " (die PC-Einstellungen bleiben unverändert)"));
    // A failed read logs the communication error, opens no comparison dialog and leaves the
    // document as it was.
    if (!fault.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(m_run->logContains("Fehler bei Kommunikation"), 10000);
        QTRY_VERIFY(buttonsEnabled());
        QVERIFY(!w()->findChild<QDialog *>("FVergleich"));
        QCOMPARE(doc().configImage(), shown);
        return;
    }
    QDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = w()->findChild<QDialog *>("FVergleich")));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Vergleich mit Gerät"));
    // The window's image and table are as they were.
    QCOMPARE(doc().configImage(), shown);
    auto *differences = dialog->findChild<QTableWidget *>("Unterschiede");
    // With no differences the dialog shows a label instead of a table.
    if (!edited) {
        QVERIFY(!differences);
        QCOMPARE(dialog->findChild<QLabel *>("LKeineUnterschiede")->text(), QStringLiteral("Keine Unterschiede"));
        return;
    }
    QVERIFY(differences);
    differences->sortByColumn(3, Qt::DescendingOrder); // any column; back by address
    differences->sortByColumn(0, Qt::AscendingOrder);
    QStringList rows;
    for (int row = 0; row < differences->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells << differences->item(row, column)->text();
        rows << cells.join('|');
    }
    // Columns are address, setting, the window's value and the module's value. The serial word
    // edited above does not appear.
    QCOMPARE(rows, (QStringList{QStringLiteral("30|Frequenzkanal|%1|%2").arg(channel).arg(module[Word::Channel]),
                                QStringLiteral("34|System-ID|77|%1").arg(module[Word::SystemId]),
                                QStringLiteral("104|out2= Quelle|3|%1").arg(module[104])}));
    // Copied as tab-separated lines, with the heading.
    dialog->findChild<QPushButton *>("ButKopieren")->click();
    // Only the heading and the first row are compared, with '|' turned back into tabs.
    QCOMPARE(QApplication::clipboard()->text().split('\n').mid(0, 2),
             (QStringList{"Adresse\tEinstellung\tFenster\tGerät", rows[0].replace('|', '\t')}));
}

void TestWorkflow::noModule_reportsTimeoutAfterKnockAndWait()
{
    // A module that never answers any command.
    sim().setFaultForAll(*SimFault::parse(u"silent"));
    doc().setWord(30, 5);
    const ConfigWords before = doc().configImage();
    QElapsedTimer elapsed;
    elapsed.start();
    button("ButRead")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_run->logContains("timeout"), 5000);
    QVERIFY2(elapsed.elapsed() >= 1250, "knock (320 ms) and the read's time-out (1000 ms)");
    // The read fails with a timeout block and leaves the document's image as it was.
    QCOMPARE(m_run->newLogLines(), CommunicationError("timeout"));
    QVERIFY(buttonsEnabled());
    QCOMPARE(doc().configImage(), before);
    QVERIFY(m_run->control<QPlainTextEdit>("Memo1")->toPlainText().endsWith("Fehler: timeout"));
}

void TestWorkflow::cancelled_logsAndChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::newRow("read") << "read" << "Vorgang \"Gerät auslesen\" vom Anwender ABGEBROCHEN!";
    QTest::newRow("write") << "write" << "Vorgang \"Gerät programmieren\" vom Anwender ABGEBROCHEN!";
    QTest::newRow("factory") << "factory" << "Vorgang \"Werksdaten\" vom Anwender ABGEBROCHEN!";
    QTest::newRow("compare") << "compare" << "Vorgang \"Vergleich\" vom Anwender ABGEBROCHEN!";
}

void TestWorkflow::cancelled_logsAndChangesNothing()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    // No to the first question, so each operation stops before it talks to the module.
    m_run->ui.answers << false;
    // An output edit made before the question; the image taken after it must survive the cancel
    // unchanged.
    DigEntry first = doc().outputs()[0];
    first.source = 4;
    doc().setOutput(1, first);
    const ConfigWords before = doc().configImage();
    // Read, write and compare have their own buttons or actions; the factory write is reached by
    // Ctrl+Shift+W.
    if (how == "read")
        button("ButRead")->click();
    else if (how == "write")
        button("ButWrite")->click();
    else if (how == "compare")
        m_run->control<QAction>("Mcompare")->trigger();
    else
        QTest::keySequence(w(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    // Exactly one question was asked before cancelling.
    QCOMPARE(m_run->ui.questions.size(), 1);
    if (how == "factory")
        QCOMPARE(m_run->ui.questions.last(),
                 QStringLiteral("vor dem Schreiben der Werksdaten wird das Gerät ausgelesen!\r\n"
                                " (die aktuellen PC-Einstellungen werden dabei überschrieben!)"));
    QCOMPARE(m_run->newLogLines(), (Lines{{TimeLine, Red}, {message, Red}, {"", QColor()}}));
    QCOMPARE(doc().configImage(), before); // the output edit is in it already
    QVERIFY(buttonsEnabled() && button("ButCal")->isEnabled());
    QCOMPARE(flow().step(), ConfigWorkflow::Step::Idle);
    QVERIFY(!flow().isKnocking());
    // Nothing was sent to the module.
    QCOMPARE(sim().received().size(), 0);
}

void TestWorkflow::otherCommandsReply_needsNoFollowUp()
{
    // Switching the carrier on is a command outside the read and write sequence.
    m_run->program().radioTest().toggleCarrier(); // carrier on
    QTRY_VERIFY(m_run->program().radioTest().carrierOn());
    QVERIFY(!flow().isPauseDue());
    // qWaitFor returns false when its 100 ms run out, so no new log line may appear in that time.
    QVERIFY(!QTest::qWaitFor([this] { return !m_run->newLogLines().isEmpty(); }, 100));
    QVERIFY(buttonsEnabled());
}

void TestWorkflow::connectionIndicator_mirrorsThePortMenu()
{
    // The status panel's first field shows the chosen port.
    QTRY_COMPARE(w()->statusPanelText(0), QStringLiteral("COM1"));
    auto port = [this](int n) { return m_run->control<QAction>(QStringLiteral("MCOM%1").arg(n)); };
    QVERIFY(port(1)->isChecked() && port(1)->isEnabled());
    for (int n = 2; n <= 4; ++n)
        QTRY_VERIFY2(!port(n)->isEnabled(), "the probe finds no such port");
    QVERIFY(!m_run->control<QAction>("MUSB")->isVisible());

    // Choosing a port that does not exist shows "---" and moves the check mark to that port.
    w()->MCOMClick(3); // a port that does not exist
    QTRY_COMPARE(w()->statusPanelText(0), QStringLiteral("---"));
    QVERIFY(port(3)->isChecked() && !port(1)->isChecked());
    // Choosing COM1 again restores the indicator and the check marks.
    port(1)->trigger();
    QTRY_COMPARE(w()->statusPanelText(0), QStringLiteral("COM1"));
    QVERIFY(port(1)->isChecked() && !port(3)->isChecked());
}

// A plan of the module's image as its master and a Slave1 made of it, Slave1 chosen.
void TestWorkflow::openMasterAndSlave1Plan(const QTemporaryDir &dir)
{
    InstallationPlan plan;
    // Station 0 is the module's own image; station 1 is a copy of it set to role 1.
    plan.stations[0] = writableImage(sim().module().image());
    ConfigWords slave = *plan.stations[0];
    setRole(slave, 1);
    plan.stations[1] = writableImage(slave);
    QVERIFY(PlanFile::save(plan, dir.filePath("halle.VMA"), nullptr));
    // The scripted open dialog answers with the saved plan's path.
    m_run->ui.openNames << dir.filePath("halle.VMA");
    m_run->control<QAction>("MAnlageOeffnen")->trigger();
    m_run->control<QAction>("MStationSlave1")->trigger();
}

void TestWorkflow::plan_moduleOfAnotherRoleIsNamedBeforeAnythingChanges()
{
    QTemporaryDir dir;
    openMasterAndSlave1Plan(dir);

    // The module is the master: the write names the station, then the module, and goes on.
    m_run->ui.answers << true << true;
    button("ButWrite")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_run->restarts(), 1, 10000);
    QCOMPARE(m_run->ui.questions,
             (QStringList{"Gerät mit Station Slave1 der Anlage programmieren?\r\n (Gerätedaten werden überschrieben!)",
                          "Das Gerät ist nicht Station Slave1 der Anlage:\r\n Gerät ist Master mit System-ID 1, Station "
                          "Slave1 hat System-ID 1. Trotzdem mit Station Slave1 programmieren?"}));
    // After the write the module has role 1.
    QCOMPARE(roleOfImage(sim().module().image()), std::optional<int>(1));

    // Checked against the plan, the module is Slave1 and differs in nothing.
    m_run->ui.answers << true;
    m_run->control<QAction>("MGeraetPruefen")->trigger();
    QDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = w()->findChild<QDialog *>("FVergleich")), 10000);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Vergleich mit Slave1 der Anlage"));
    QVERIFY(dialog->findChild<QLabel *>("LKeineUnterschiede"));
    QVERIFY(m_run->logContains("Gerät ist Slave1 der Anlage"));

    // Read into the master, the Slave1 is named; declined, the master stays as it was.
    m_run->control<QAction>("MStationMaster")->trigger();
    const ConfigWords master = doc().configImage();
    // Yes to the read question, no to the question about the module's role.
    m_run->ui.answers << true << false;
    button("ButRead")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_run->logContains("Vorgang \"Gerät auslesen\" vom Anwender ABGEBROCHEN!"), 10000);
    // Five questions by now: two for the write, one for the check and two for this read.
    QCOMPARE(m_run->ui.questions.size(), 5);
    QVERIFY(m_run->ui.questions.last().startsWith("Das Gerät ist nicht Station Master der Anlage:\r\n Gerät ist Slave1"));
    QCOMPARE(doc().configImage(), master);
    QTRY_VERIFY(buttonsEnabled());
}

void TestWorkflow::plan_closedWhileTheModuleAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("planItem");
    QTest::addColumn<QString>("cancelled");
    const QString read = "Vorgang \"Gerät auslesen\" vom Anwender ABGEBROCHEN!";
    const QString write = "Vorgang \"Gerät programmieren\" vom Anwender ABGEBROCHEN!";
    QTest::newRow("write, plan closed") << "ButWrite" << "MAnlageSchliessen" << write;
    // The new plan has a Slave1 too; the write asked for was the old plan's.
    QTest::newRow("write, another plan") << "ButWrite" << "MAnlageNeu" << write;
    QTest::newRow("read, another plan") << "ButRead" << "MAnlageNeu" << read;
}

void TestWorkflow::plan_closedWhileTheModuleAnswers()
{
    QFETCH(QString, button);
    QFETCH(QString, planItem);
    QFETCH(QString, cancelled);
    QTemporaryDir dir;
    openMasterAndSlave1Plan(dir);
    const ConfigWords moduleBefore = sim().module().image();

    m_run->ui.answers << true;
    // this-> is needed because the fetched string named button hides the member function.
    this->button(qPrintable(button))->click();
    QCOMPARE(m_run->ui.questions.size(), 1);
    m_run->control<QAction>(planItem)->trigger(); // the module is still reading its answer
    // The image is taken after switching or closing the plan; the cancelled operation must not
    // change it.
    const ConfigWords shown = doc().configImage();

    QTRY_VERIFY_WITH_TIMEOUT(m_run->logContains(cancelled), 10000);
    QTRY_VERIFY(buttonsEnabled());
    // No second question was asked; the operation was cancelled without one.
    QCOMPARE(m_run->ui.questions.size(), 1);
    QCOMPARE(doc().configImage(), shown);
    // The module's image is unchanged and the module was never restarted.
    QCOMPARE(sim().module().image(), moduleBefore);
    QCOMPARE(m_run->restarts(), 0);
}

QTEST_MAIN(TestWorkflow)
#include "tst_workflow.moc"
