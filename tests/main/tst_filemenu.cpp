/*
 * Drives the main window's file menu through a RunningProgram started anew for each test, checking
 * the configuration document, the log shown in MInfo, the status bar and the files written to a
 * temporary folder. Dialogs and questions take their replies from queues on m_run->ui: names in
 * saveNames and openNames answer the file dialogs in order, answers replies to questions, and
 * fileRequests and questions record what was asked. Each test fills these queues before triggering
 * an action, since the action reads them while it runs. Besides configuration files, tests cover
 * drops and command-line opens, a PDF report read back with pdftotext, and installation plans
 * whose stations share settings.
 */
#include "common/RunningProgram.h"
#include "core/files/ConfigFile.h"
#include "core/plan/PlanDocument.h"
#include "core/plan/PlanFile.h"
#include "core/workflow/ConfigDocument.h"
#include "ui/main/Program.h"
#include "ui/main/PlanControl.h"
#include "ui/main/TFVelka.h"
#include "ui/main/WordField.h"
#include "ui/outputs/OutputGrid.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QLabel>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <sys/resource.h>
#include <csignal>
#include <unistd.h>

#include <memory>

// m_run is replaced for each test, but m_dir lives as long as the test object, so files written by
// earlier tests stay in the same folder.
class TestFileMenu : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saveThenLoad_restoresImageAndAssignments();
    void save_writesTheFileAndNamesItInTheStatusBar();
    void dialogs_offerTitlesFilterAndLastName();
    void load_shortFileChangesNothing();
    void cancelled_changeNeitherImageNorStatusBar_data();
    void cancelled_changeNeitherImageNorStatusBar();
    void neu_afterLoadKeepsPathAndRestoresDefaults();
    void failedSave_leavesEarlierFileUntouched_data();
    void failedSave_leavesEarlierFileUntouched();
    void desktopFiles_loadAsLadenLoads_data();
    void desktopFiles_loadAsLadenLoads();
    void reportPdf_showsTheWindowsConfiguration_data();
    void reportPdf_showsTheWindowsConfiguration();
    void plan_chosenStationIsEditedAndSharedSettingsReachAll();

private:
    // Both reach through m_run, so they are valid only between init and cleanup.
    TFVelka *w() const { return &m_run->window(); }
    ConfigDocument &doc() const { return m_run->document(); }
    QString lastLogText() const;
    QColor lastLogColour() const;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    std::unique_ptr<RunningProgram> m_run;
    QTemporaryDir m_dir;
};

void TestFileMenu::init()
{
    // A fresh program per test means no document, plan or queued reply carries over; a failed
    // start fails the test with its error text.
    m_run = std::make_unique<RunningProgram>();
    QString error;
    QVERIFY2(m_run->start(&error, RunningProgram::Module::None), qPrintable(error));
}

void TestFileMenu::cleanup()
{
    m_run.reset();
}

QString TestFileMenu::lastLogText() const
{
    // Returns the line before the last one of the MInfo log; with fewer than two lines it returns
    // an empty string, so any compare with a message fails.
    const QList<LogLine> lines = logLines(control<QTextEdit>(w(), "MInfo"));
    return lines.size() >= 2 ? lines[lines.size() - 2].text : QString();
}

QColor TestFileMenu::lastLogColour() const
{
    const QList<LogLine> lines = logLines(control<QTextEdit>(w(), "MInfo"));
    // The same line as lastLogText, its colour; an invalid QColor with fewer than two lines.
    return lines.size() >= 2 ? lines[lines.size() - 2].colour : QColor();
}

void TestFileMenu::saveThenLoad_restoresImageAndAssignments()
{
    // The fixed seed gives the same five random images on every run.
    QRandomGenerator random(99);
    for (int round = 0; round < 5; ++round) {
        ConfigWords image;
        for (quint16 &word : image)
            word = quint16(random.bounded(65536));
        DigTable outputs;
        for (DigEntry &entry : outputs)
            entry = DigEntry{quint8(random.bounded(256)), quint8(random.bounded(256)), quint8(random.bounded(256))};
        // Writing the random table into the image makes the two agree before the document takes
        // it.
        writeOutputWords(outputs, image);
        doc().takeImage(image);
        // The expected values are read back from the document after takeImage, not taken from
        // image, since the document may correct words as it shows them.
        const ConfigWords shownImage = doc().configImage();
        const DigTable table = doc().outputs();

        // Each round saves under its own name, so no round reads an earlier round's file.
        m_run->ui.saveNames << path(QStringLiteral("round%1.VMC").arg(round));
        control<QAction>(w(), "MSpeichern")->trigger();
        QCOMPARE(lastLogText(), QStringLiteral("Daten erfolgreich gespeichert"));

        // Resetting first means the compares below see loaded values, not ones left in the
        // document.
        doc().resetToDefaults();
        m_run->ui.openNames << path(QStringLiteral("round%1.VMC").arg(round));
        control<QAction>(w(), "MLaden")->trigger();
        QVERIFY(lastLogText().startsWith(QStringLiteral("Datei geladen: ")));
        QCOMPARE(lastLogColour(), QColor(0, 128, 0));
        for (int n = 0; n < 36; ++n) {
            QCOMPARE(doc().outputs()[n].source, table[n].source);
            QCOMPARE(doc().outputs()[n].content, table[n].content);
            QCOMPARE(doc().outputs()[n].options, table[n].options);
        }
        // The shown image with the output table written in is what the load should restore.
        ConfigWords expected = shownImage;
        writeOutputWords(table, expected);
        // The display may correct words again after the load (the role and extension
        // selectors); everything else comes back as saved.
        for (int i = 0; i < 256; ++i) {
            if (i != 36 && i != 41 && i != 100)
                QCOMPARE(doc().word(i), expected[i]);
        }
    }
}

void TestFileMenu::save_writesTheFileAndNamesItInTheStatusBar()
{
    const QString name = path("plant.VMC");
    m_run->ui.saveNames << name;
    // A fresh program saves its default document.
    control<QAction>(w(), "MSpeichern")->trigger();
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.count("\r\n"), 264);
    QVERIFY(bytes.startsWith(">>DATA\r\n0\r\n"));
    QVERIFY(bytes.contains("\r\n786\r\n")); // word 31 as displayed
    QCOMPARE(w()->statusPanelText(1), QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    QCOMPARE(lastLogColour(), QColor(0, 128, 0));
}

void TestFileMenu::dialogs_offerTitlesFilterAndLastName()
{
    // Only one name is queued: the first save takes it, and the next two dialogs find the queue
    // empty and cancel, yet all three are recorded.
    m_run->ui.saveNames << path("first.VMC");
    control<QAction>(w(), "MSpeichern")->trigger();
    control<QAction>(w(), "MSpeichern")->trigger(); // cancelled
    control<QAction>(w(), "MLaden")->trigger();     // cancelled
    QCOMPARE(m_run->ui.fileRequests.size(), 3);
    const FileDialogRequest &save = m_run->ui.fileRequests[0];
    QCOMPARE(save.title, QStringLiteral("Konfigurationsdateien archivieren"));
    QCOMPARE(save.filter, QStringLiteral("Velka Konfigurationsfiles|*.VMC|all files|*.*"));
    QCOMPARE(save.defaultExtension, QStringLiteral("VMC"));
    QCOMPARE(save.initialName, QStringLiteral("default.VMC"));
    // After a save the save dialog offers the last file's full path, while the load dialog below
    // still offers default.VMC.
    QCOMPARE(m_run->ui.fileRequests[1].initialName, path("first.VMC"));
    QCOMPARE(m_run->ui.fileRequests[2].title, QStringLiteral("Konfigurationsdaten aus Datei laden"));
    QCOMPARE(m_run->ui.fileRequests[2].initialName, QStringLiteral("default.VMC"));
}

void TestFileMenu::load_shortFileChangesNothing()
{
    QFile file(path("short.VMC"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(">>DATA\r\n");
    // The header and 255 values give 256 lines where a saved file has 264; the load must refuse
    // the whole file.
    for (int i = 0; i < 255; ++i)
        file.write("7\r\n");
    file.close();

    // setOutput(1, …) and outputs()[0] name the same output, as the checks below show; the change,
    // source 3 shown as "Slave3", must survive the failed load.
    DigEntry first = doc().outputs()[0];
    first.source = 3;
    doc().setOutput(1, first);
    const ConfigWords image = doc().configImage();
    const QString panel = w()->statusPanelText(1);
    m_run->ui.openNames << file.fileName();
    control<QAction>(w(), "MLaden")->trigger();
    QCOMPARE(lastLogText(), QStringLiteral("Fehler bei Datei Laden"));
    QCOMPARE(lastLogColour(), QColor(255, 0, 0));
    QCOMPARE(doc().configImage(), image);
    QCOMPARE(int(doc().outputs()[0].source), 3);
    QCOMPARE(control<OutputGrid>(w(), "Tabwerte")->cellText(1, 1), QStringLiteral("Slave3"));
    QCOMPARE(w()->statusPanelText(1), panel);

    // A file that is not there is refused before it is read: the reason follows the failure.
    m_run->ui.openNames << path("missing.VMC");
    control<QAction>(w(), "MLaden")->trigger();
    QCOMPARE(lastLogText(), QStringLiteral("Datei nicht gefunden: ") + QDir::toNativeSeparators(path("missing.VMC")));
}

void TestFileMenu::cancelled_changeNeitherImageNorStatusBar_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("message");
    // Each row gives a menu action and the message logged when it is abandoned.
    QTest::newRow("open") << "MLaden" << "Datei Laden abgebrochen";
    QTest::newRow("save") << "MSpeichern" << "Speichern abgebrochen";
    QTest::newRow("neu declined") << "MNeu" << "\"Datei Neu\" abgebrochen!";
}

void TestFileMenu::cancelled_changeNeitherImageNorStatusBar()
{
    QFETCH(QString, item);
    // The false reply declines MNeu's question; for the open and save rows no name is queued, so
    // their dialogs cancel.
    m_run->ui.answers << false;
    // Word 30 defaults to 3, as the MNeu test shows, so a 5 still there proves nothing reset the
    // document.
    doc().setWord(30, 5);
    const ConfigWords image = doc().configImage();
    w()->findChild<QAction *>(item)->trigger();
    QTEST(lastLogText(), "message");
    QCOMPARE(lastLogColour(), QColor(255, 0, 0));
    // "-file-" is what the panel shows while no file was saved or loaded in this run.
    QCOMPARE(w()->statusPanelText(1), QStringLiteral("-file-"));
    if (item != "MSpeichern") // a cancelled save has nothing to fold
        QCOMPARE(doc().configImage(), image);
    QCOMPARE(int(doc().word(30)), 5);
}

void TestFileMenu::neu_afterLoadKeepsPathAndRestoresDefaults()
{
    // Saving and loading the same file puts its path in the panel, which MNeu must then keep while
    // it resets the document.
    m_run->ui.saveNames << path("kept.VMC");
    control<QAction>(w(), "MSpeichern")->trigger();
    m_run->ui.openNames << path("kept.VMC");
    control<QAction>(w(), "MLaden")->trigger();
    const QString panel = w()->statusPanelText(1);
    QVERIFY(panel.endsWith("kept.VMC"));

    doc().setWord(30, 5);
    doc().setOutput(4, DigEntry{0, 0, 3});
    // No reply is queued here, and the reset goes ahead, unlike the declined row above.
    control<QAction>(w(), "MNeu")->trigger();
    QCOMPARE(m_run->ui.questions.last(),
             QStringLiteral("Alle Konfigurationsdaten auf Defaultwerte rücksetzen?\r\n"
                            "(die alten Werte werden nicht automatisch gesichert!)"));
    QCOMPARE(lastLogText(), QStringLiteral("Default-Einstellung geladen"));
    QCOMPARE(lastLogColour(), QColor(Qt::black));
    // Word 30 and output 4's three columns come back as defaults.
    QCOMPARE(int(doc().word(30)), 3);
    QCOMPARE(control<OutputGrid>(w(), "Tabwerte")->cellText(1, 4), QStringLiteral("Status"));
    QCOMPARE(control<OutputGrid>(w(), "Tabwerte")->cellText(2, 4), QStringLiteral("ON > Betrieb fehlerfrei"));
    QCOMPARE(control<OutputGrid>(w(), "Tabwerte")->cellText(3, 4), QStringLiteral("unverändert"));
    QCOMPARE(w()->statusPanelText(1), panel);
}

void TestFileMenu::failedSave_leavesEarlierFileUntouched_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("disk full") << "disk full";
    QTest::newRow("read-only folder") << "read-only folder";
    QTest::newRow("name is a folder") << "name is a folder";
}

void TestFileMenu::failedSave_leavesEarlierFileUntouched()
{
    QFETCH(QString, how);
    // Each row works in its own subfolder named after it: "disk full" becomes "disk_full".
    const QString place = path(QString(how).replace(' ', '_'));
    QDir().mkpath(place);
    // m_dir is shared across tests, so the save is checked against the files present now rather
    // than against an empty folder.
    const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    // When the name is the folder itself there is no earlier file to keep, so none is written.
    const QString target = how == "name is a folder" ? place : place + "/earlier.VMC";
    const QByteArray earlier("an earlier configuration\r\n");
    if (how != "name is a folder") {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }

    rlimit saved{};
    // The file-size limit is kept so it can be put back right after the save, before later rows
    // and tests write.
    getrlimit(RLIMIT_FSIZE, &saved);
    if (how == "disk full") {
        // Files may not grow beyond a few bytes: every write of the new file fails.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        tiny.rlim_cur = 16;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    } else if (how == "read-only folder") {
        // root is not held back by permission bits, so the folder would stay writable.
        if (geteuid() == 0)
            QSKIP("permissions do not stop root");
        // The owner may list and enter the folder but not create files in it.
        QFile::setPermissions(place, QFile::ReadOwner | QFile::ExeOwner);
    }

    m_run->ui.saveNames << target;
    control<QAction>(w(), "MSpeichern")->trigger();
    // Limits and permissions are restored before any check, so a failing check leaves neither
    // behind, and the temporary folder can still be deleted.
    setrlimit(RLIMIT_FSIZE, &saved);
    QFile::setPermissions(place, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(lastLogText(), QStringLiteral("Fehler bei \"Datei speichern\""));
    QCOMPARE(lastLogColour(), QColor(255, 0, 0));
    QCOMPARE(w()->statusPanelText(1), QStringLiteral("-file-"));
    if (how != "name is a folder") {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
    }
    // No temporary file is left behind.
    QCOMPARE(QDir(place).entryList(QDir::Files | QDir::Hidden).size(), how == "name is a folder" ? 0 : 1);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

void TestFileMenu::desktopFiles_loadAsLadenLoads_data()
{
    // The four columns: dropped or opened from the command line, the names, the expected last log
    // line with %1 replaced by the first path, and whether the document should change.
    QTest::addColumn<bool>("dropped");       // on the window, else from the command line
    QTest::addColumn<QStringList>("names");  // good.VMC is a configuration file, bad.VMC is not
    QTest::addColumn<QString>("message");    // the last line logged; %1: the first file's path
    QTest::addColumn<bool>("loaded");
    const QString loaded = QStringLiteral("Datei geladen: %1");
    QTest::newRow("command line") << false << QStringList{"good.VMC"} << loaded << true;
    QTest::newRow("dropped") << true << QStringList{"good.VMC"} << loaded << true;
    QTest::newRow("dropped, not a configuration") << true << QStringList{"bad.VMC"}
                                                  << QStringLiteral("Fehler bei Datei Laden") << false;
    QTest::newRow("two dropped") << true << QStringList{"good.VMC", "bad.VMC"} << loaded << true;
    QTest::newRow("firmware file") << false << QStringList{"update.qvx"}
        << QStringLiteral("Firmware-Dateien werden nur im Fenster \"Firmware Update\" geöffnet: %1") << false;
    // An installation plan opens as "Anlage" -> "Öffnen…" opens it; its master is shown.
    QTest::newRow("plan, command line") << false << QStringList{"plan.VMA"} << QStringLiteral("Anlage geladen: %1") << true;
    QTest::newRow("plan, dropped") << true << QStringList{"plan.VMA"} << QStringLiteral("Anlage geladen: %1") << true;
}

void TestFileMenu::desktopFiles_loadAsLadenLoads()
{
    QFETCH(bool, dropped);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    QFETCH(bool, loaded);
    ConfigWords image = doc().configImage();
    // System ID 77 makes the written image differ from the document, so a load shows in
    // configImage.
    image[Word::SystemId] = 77;
    InstallationPlan plan;
    // The plan's first station holds the same image, so opening the plan shows it as the master.
    plan.stations[0] = image;
    // good.VMC and update.qvx hold the same valid configuration, so update.qvx is refused for its
    // extension alone; bad.VMC holds no configuration.
    for (const auto &[name, bytes] : {std::pair{QStringLiteral("good.VMC"), ConfigFile::encode(ConfigFile::build(image))},
                                      std::pair{QStringLiteral("plan.VMA"), PlanFile::encode(PlanFile::build(plan))},
                                      std::pair{QStringLiteral("bad.VMC"), QByteArray("no configuration\r\n")},
                                      std::pair{QStringLiteral("update.qvx"), ConfigFile::encode(ConfigFile::build(image))}}) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const ConfigWords before = doc().configImage();
    QStringList paths;
    QList<QUrl> urls;
    for (const QString &name : names) {
        paths << path(name);
        urls << QUrl::fromLocalFile(path(name));
    }
    if (dropped) {
        QMimeData data;
        data.setUrls(urls);
        // The window must accept the drag-enter, as in a real drag, before it is sent the drop.
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w(), &drop);
    } else {
        w()->openFiles(paths);
    }
    // Messages name only the first file; with two dropped only good.VMC loads, and the log also
    // says so.
    const QString first = QDir::toNativeSeparators(paths.first());
    QCOMPARE(lastLogText(), message.arg(first));
    QCOMPARE(doc().configImage(), loaded ? image : before);
    const bool isPlan = first.endsWith(QLatin1String(".VMA"));
    // A plan is shown by the plan control, so panel 1 keeps "-file-" after opening one.
    QCOMPARE(w()->statusPanelText(1), loaded && !isPlan ? first : QStringLiteral("-file-"));
    QCOMPARE(w()->plan()->isOpen(), isPlan);
    if (names.size() > 1)
        QVERIFY(m_run->logContains(QStringLiteral("2 Dateien übergeben, nur die erste wird geladen: %1").arg(first)));
}

void TestFileMenu::reportPdf_showsTheWindowsConfiguration_data()
{
    QTest::addColumn<QString>("name"); // in the test folder
    QTest::addColumn<bool>("saved");
    QTest::newRow("saved") << "report.pdf" << true;
    // The folder "none" is never created, so writing the report there fails.
    QTest::newRow("missing folder") << "none/report.pdf" << false;
}

void TestFileMenu::reportPdf_showsTheWindowsConfiguration()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Without pdftotext the test fails rather than skips, since the report's contents cannot be
    // read.
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext is missing (scripts/common.sh installs poppler-utils)");
    doc().setWord(Word::SystemId, 77);
    // The save takes unit.VMC, which the report then names; the report dialog takes the second
    // name.
    m_run->ui.saveNames << path("unit.VMC") << path(name);
    w()->MSpeichernClick();
    m_run->control<QAction>("MPdf")->trigger();
    const QString pdf = QDir::toNativeSeparators(QFileInfo(path(name)).absoluteFilePath());
    if (!saved) {
        QVERIFY(lastLogText().startsWith(QStringLiteral("Fehler beim Speichern des Berichts: %1 (").arg(pdf)));
        QCOMPARE(lastLogColour(), QColor(255, 0, 0));
        QVERIFY(QDir(path("none")).isEmpty() && !QFile::exists(path(name)));
        return;
    }
    QCOMPARE(lastLogText(), QStringLiteral("Bericht gespeichert: %1").arg(pdf));
    QProcess text;
    // "-layout" keeps table columns on their lines and "-" writes the text to standard output;
    // simplified() then collapses spacing so phrases match whatever the layout's widths.
    text.start(pdftotext, {QStringLiteral("-layout"), path(name), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(20000) && text.exitCode() == 0);
    const QString report = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const QString &expected :
         {QStringLiteral("Konfigurationsbericht Datei: unit.VMC Datum: %1").arg(m_run->clock.today().toString("dd.MM.yyyy")),
          QStringLiteral("Rolle: Master"), QStringLiteral("System-ID: 77"), QStringLiteral("Sendezyklus:"),
          QStringLiteral("einbinden: nein"), QStringLiteral("output Quelle Inhalt bei Fehler invertiert"),
          QStringLiteral("out4 Status ON > Betrieb fehlerfrei"), QStringLiteral("out44"),
          QStringLiteral("Prüfsumme: 0x")
              + QString::number(imageChecksum(doc().configImage()), 16).rightJustified(4, '0').toUpper()})
        QVERIFY2(report.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + report));
    QVERIFY(!report.contains(QStringLiteral("Seriennummer"))); // no read told the module's
}

void TestFileMenu::plan_chosenStationIsEditedAndSharedSettingsReachAll()
{
    // A plan of a master and Slave1, as velka-cli plan from would write it.
    InstallationPlan plan;
    plan.name = QStringLiteral("Halle");
    for (int role : {0, 1}) {
        doc().resetToDefaults();
        ConfigWords image = doc().configImage();
        setRole(image, role);
        // Power is role + 1, so the master holds 1 and Slave1 holds 2, telling each station's own
        // setting apart.
        image[Word::Power] = quint16(role + 1);
        plan.stations[size_t(role)] = image;
    }
    QVERIFY(PlanFile::save(plan, path("halle.VMA"), nullptr));
    // The plain title is kept to see exactly what opening the plan appends.
    const QString base = w()->windowTitle();
    m_run->ui.openNames << path("halle.VMA");
    control<QAction>(w(), "MAnlageOeffnen")->trigger();
    QCOMPARE(lastLogText(), QStringLiteral("Anlage geladen: ") + QDir::toNativeSeparators(path("halle.VMA")));
    QCOMPARE(w()->windowTitle(), base + QStringLiteral("   Anlage \"Halle\" – Master"));
    QCOMPARE(control<QLabel>(w(), "SBAnlage")->text(), QStringLiteral("Anlage Halle: Master"));
    // The plan holds no Slave2 station, and its menu item is disabled.
    QVERIFY(!control<QAction>(w(), "MStationSlave2")->isEnabled());
    QVERIFY(!control<QRadioButton>(w(), "RBslave1")->isEnabled()); // the role is the station's

    // System ID edited in the master: every station takes it, and the log says so once.
    auto *systemId = control<WordField>(w(), "E_systemID");
    // Selecting all first makes the typed digits replace the field; Return commits the value.
    systemId->selectAll();
    QTest::keyClicks(systemId, "18");
    QTest::keyClick(systemId, Qt::Key_Return);
    const QString told = QStringLiteral("System-ID 18 in alle Stationen der Anlage übernommen");
    QCOMPARE(lastLogText(), told);
    // The trailing "*" marks the plan as changed and not saved.
    QCOMPARE(w()->windowTitle(), base + QStringLiteral("   Anlage \"Halle\" – Master *"));

    control<QAction>(w(), "MStationSlave1")->trigger();
    QCOMPARE(int(doc().word(Word::SystemId)), 18);
    QCOMPARE(int(doc().word(Word::Power)), 2); // the station's own setting is its own
    QVERIFY(control<QRadioButton>(w(), "RBslave1")->isChecked());
    QCOMPARE(systemId->text(), QStringLiteral(" 18"));
    QCOMPARE(control<QLabel>(w(), "SBAnlage")->text(), QStringLiteral("Anlage Halle: Slave1 *"));

    // "Laden" fills the chosen station alone and keeps its role: a master's file, system ID 5.
    ConfigWords file = plan.station(0);
    file[Word::SystemId] = 5;
    QFile vmc(path("other.VMC"));
    QVERIFY(vmc.open(QIODevice::WriteOnly) && vmc.write(ConfigFile::encode(ConfigFile::build(file))) > 0);
    vmc.close();
    m_run->ui.openNames << path("other.VMC");
    control<QAction>(w(), "MLaden")->trigger();
    const PlanDocument &open = w()->plan()->plan();
    QCOMPARE(int(open.plan().station(1)[Word::SystemId]), 5);
    QCOMPARE(roleOfImage(open.plan().station(1)), std::optional<int>(1));
    QCOMPARE(int(open.plan().station(0)[Word::SystemId]), 18);
    // Loading into one station does not repeat the shared-setting message.
    QCOMPARE(control<QTextEdit>(w(), "MInfo")->toPlainText().count(told), 1);

    // "Anlage prüfen" lists it; a double click on the finding goes to Slave1's field.
    control<QAction>(w(), "MStationMaster")->trigger();
    control<QAction>(w(), "MAnlagePruefen")->trigger();
    QVERIFY(lastLogText().startsWith(QStringLiteral("Anlage geprüft: ")));
    auto *findings = w()->findChild<QTableWidget *>(QStringLiteral("Befunde"));
    QVERIFY(findings && findings->isVisible());
    const QString differs = QStringLiteral("Slave1: System-ID 5 weicht von der Anlage ab (18)");
    const QList<QTableWidgetItem *> found = findings->findItems(differs, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QCOMPARE(findings->item(found[0]->row(), 0)->text(), QStringLiteral("Fehler"));
    const QRect cell = findings->visualItemRect(found[0]);
    QTest::mouseClick(findings->viewport(), Qt::LeftButton, {}, cell.center()); // an item view's double click follows a press
    QTest::mouseDClick(findings->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(control<QRadioButton>(w(), "RBslave1")->isChecked());
    QCOMPARE(w()->focusWidget(), systemId);
    // The list follows the plan: mended, the finding is gone.
    systemId->selectAll();
    QTest::keyClicks(systemId, "18");
    QTest::keyClick(systemId, Qt::Key_Return);
    QVERIFY(findings->findItems(differs, Qt::MatchExactly).isEmpty());

    // "Neu" resets the chosen station, naming it; the plan's shared settings stay.
    control<QAction>(w(), "MNeu")->trigger();
    QCOMPARE(m_run->ui.questions.last(), QStringLiteral("Station Slave1 auf Defaultwerte rücksetzen?\r\n"
                                                        " (die gemeinsamen Einstellungen der Anlage bleiben)"));
    QCOMPARE(int(doc().word(Word::SystemId)), 18);
    // Power changes from the plan's 2 to 4 while the shared system ID stays 18.
    QCOMPARE(int(doc().word(Word::Power)), 4);
    QVERIFY(control<QRadioButton>(w(), "RBslave1")->isChecked());

    // Unsaved changes: "Schließen" asks, and declined the plan stays.
    m_run->ui.answers << false << true;
    control<QAction>(w(), "MAnlageSchliessen")->trigger();
    QCOMPARE(lastLogText(), QStringLiteral("Schließen der Anlage abgebrochen"));
    QVERIFY(open.isOpen());
    control<QAction>(w(), "MAnlageSchliessen")->trigger();
    // Three questions so far: MNeu's and the two closes.
    QCOMPARE(m_run->ui.questions.size(), 3);
    QVERIFY(m_run->ui.questions.last().startsWith(QStringLiteral("Die Anlage hat ungespeicherte Änderungen.")));
    QVERIFY(!open.isOpen());
    QCOMPARE(w()->windowTitle(), base);
    QVERIFY(!control<QLabel>(w(), "SBAnlage")->isVisible());
    QVERIFY(control<QRadioButton>(w(), "RBslave1")->isEnabled());
}

QTEST_MAIN(TestFileMenu)
#include "tst_filemenu.moc"
