// velka-cli against velka-sim processes on pseudo-terminals: every command's good path, the
// exit code and message of each failure, several modules at once, and the JSON output.

#include "MemoryFile.h"
#include "PseudoTerminal.h"
#include "SimProcess.h"
#include "cli/CliOptions.h"
#include "cli/ModuleJob.h"
#include "cli/StationCommand.h"
#include "ModuleSimulator.h"
#include "common/RunningProgram.h"
#include "core/config/ConsistencyRules.h"
#include "core/files/ConfigFile.h"
#include "core/firmware/FirmwareFile.h"
#include "core/firmware/FirmwareLoad.h"
#include "core/firmware/FirmwareReport.h"
#include "core/plan/PlanFile.h"
#include "core/station/Recipe.h"
#include "journal/JournalConnection.h"
#include "journal/JournalReading.h"
#include "journal/SqliteJournal.h"
#include "ui/main/TFVelka.h"
#include "core/workflow/ConfigDocument.h"

#include <QJsonArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Result of one command-line run. An exit code of -1 means the process timed out or did not end
// normally.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// A velka-sim process; its configuration is written to `configFile` after every write.
struct SimProcessModule
{
    // Owned through a unique_ptr, so the destructor can stop the simulator process that this
    // struct started.
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString device;
    QString configFile;
    QString memoryFile;

    // Terminates a running simulator and waits up to 5 s for it. init clears m_sims before each
    // test, so no simulator outlives the test that started it.
    ~SimProcessModule()
    {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }

    // Reads the configuration file that the simulator rewrites after each write. Returns nullopt
    // when the file cannot be opened.
    std::optional<ConfigWords> image() const
    {
        QFile file(configFile);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return ConfigFile::read(ConfigFile::decode(file.readAll()));
    }
};

// Reads a configuration file in the same way SimProcessModule::image does, for any path.
std::optional<ConfigWords> readConfig(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ConfigFile::read(ConfigFile::decode(file.readAll()));
}

// Builds and encodes the file from the image. It returns true only if the open succeeds and every
// byte is written, so a short write counts as failure.
bool writeConfig(const QString &path, const ConfigWords &image)
{
    QFile file(path);
    const QByteArray bytes = ConfigFile::encode(ConfigFile::build(image));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file gives an empty array, which makes a comparison of file contents fail unless
// both sides are empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void arguments_data();
    void arguments();
    void read_savesTheImageTheWindowLoadsByteForByte();
    void write_leavesFileImageInModuleWithFactoryWordsKept();
    void diff_listsDifferingWordsByNameAndValues();
    void report_writesThePdfOrHtmlOfAFile();
    void plan_twoStationsWrittenThenFoundByTheirRole();
    void recipe_stampsItsFilesOrRefusesThem();
    void firmware_leavesProgramMemoryEqualToTheFile_data();
    void firmware_leavesProgramMemoryEqualToTheFile();
    void firmwareJob_endsWithOneResetFrame();
    void qvxInfo_describesFileWithoutAModule_data();
    void qvxInfo_describesFileWithoutAModule();
    void ports_listsComPortsAndAdapters();
    void failure_endsWithItsExitCodeAndMessage_data();
    void failure_endsWithItsExitCodeAndMessage();
    void parallelWrite_eachModuleEndsWithItsOwnOutcome();
    void terminal_asksAndRedrawsProgressInPlace_data();
    void terminal_asksAndRedrawsProgressInPlace();
    void stationArguments_data();
    void stationArguments();
    void station_refusesBeforeAnyPortIsTouched_data();
    void station_refusesBeforeAnyPortIsTouched();
    void station_manualStartThenSigtermLetsTheUnitFinish();
    void station_onATerminal_redrawsItsSlotLineAndTotals();

private:
    SimProcessModule &startSim(const QStringList &arguments = {});
    CliRun runCli(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString demoFirmware(int rows, const QString &name = QStringLiteral("update.qvx"));
    // A recipe of a two-row firmware and the factory image, made by velka-cli recipe.
    QString lineRecipe();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::unique_ptr<SimProcessModule>> m_sims;
};

// Runs before each test function. Clearing m_sims stops the previous simulators. Replacing m_dir
// gives every test an empty folder, and the previous temporary folder is removed when its
// QTemporaryDir is destroyed.
void TestCli::init()
{
    m_sims.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

SimProcessModule &TestCli::startSim(const QStringList &arguments)
{
    auto sim = std::make_unique<SimProcessModule>();
    // The simulator's index names its files, so the first one writes module0.VMC and memory0.txt
    // and the second writes module1.VMC.
    const int n = int(m_sims.size());
    sim->configFile = path(QStringLiteral("module%1.VMC").arg(n));
    sim->memoryFile = path(QStringLiteral("memory%1.txt").arg(n));
    // Every simulator writes its configuration and memory to the test folder and uses a 150 ms
    // countdown. Extra arguments follow these defaults. The tests treat an empty device path as a
    // failed start.
    sim->device = startSimulatorProcess(*sim->process, QStringLiteral(VELKA_SIM_PATH),
                                        QStringList{QStringLiteral("--config-out"), sim->configFile,
                                                    QStringLiteral("--memory-out"), sim->memoryFile,
                                                    QStringLiteral("--countdown-ms"), QStringLiteral("150")}
                                            + arguments);
    // The caller's reference stays valid as the vector grows, because growing the vector moves
    // only the unique_ptrs and the module stays where it is on the heap.
    m_sims.push_back(std::move(sim));
    return *m_sims.back();
}

CliRun TestCli::runCli(const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess cli;
    cli.setProcessEnvironment(env);
    // Relative file names in the arguments resolve inside the test's folder.
    cli.setWorkingDirectory(m_dir->path());
    cli.start(QStringLiteral(VELKA_CLI_PATH), arguments);
    CliRun run;
    // Waits up to 90 s. On timeout the process is killed and reaped, err carries the reason, and
    // exitCode stays at -1.
    if (!cli.waitForFinished(90000)) {
        cli.kill();
        cli.waitForFinished();
        run.err = QStringLiteral("velka-cli did not end");
        return run;
    }
    // A crash also reports -1, so a test that expects 0 cannot mistake a crash for success.
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

QString TestCli::demoFirmware(int rows, const QString &name)
{
    const QString file = path(name);
    QProcess writer;
    // The simulator writes a demonstration firmware file with the given number of rows. An empty
    // string comes back if the writer fails, times out or exits non-zero.
    writer.start(QStringLiteral(VELKA_SIM_PATH), {QStringLiteral("--write-firmware"), file,
                                                 QStringLiteral("--firmware-rows"), QString::number(rows)});
    return writer.waitForFinished(10000) && writer.exitCode() == 0 ? file : QString();
}

QString TestCli::lineRecipe()
{
    // unit.VMC holds the factory image and update.qvx has two rows. The absence time of 0.5 s is
    // the smallest value the recipe options accept.
    if (!writeConfig(path("unit.VMC"), ModuleFirmware::factoryImage()) || demoFirmware(2).isEmpty())
        return {};
    const CliRun run = runCli({"recipe", "-o", "line.recipe", "--name", "Linie 1", "--firmware", "update.qvx",
                               "--config", "unit.VMC", "--absence-s", "0.5"});
    // The recipe path is returned only when the recipe command exits with 0. Callers check for an
    // empty string.
    return run.exitCode == 0 ? path("line.recipe") : QString();
}

void TestCli::arguments_data()
{
    // The ports and file columns are compared only for rows that are accepted, meaning their error
    // column is empty.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("file");

    const QStringList none;
    QTest::newRow("read") << QStringList{"read", "--port", "COM1", "-o", "a.VMC"} << "" << QStringList{"COM1"} << "";
    QTest::newRow("several ports, = forms") << QStringList{"write", "--port=COM1", "-p", "usb:QVK1", "f.VMC", "--yes"}
                                            << "" << QStringList{"COM1", "usb:QVK1"} << "f.VMC";
    // "--" ends the options, so "-odd.VMC" is taken as the file even though it starts with a dash.
    QTest::newRow("file after --") << QStringList{"diff", "-p", "/dev/x", "--", "-odd.VMC"} << ""
                                   << QStringList{"/dev/x"} << "-odd.VMC";
    QTest::newRow("no command") << QStringList{"--json"} << "no command given" << none << "";
    QTest::newRow("unknown command") << QStringList{"flash"} << "unknown command: flash" << none << "";
    QTest::newRow("unknown option") << QStringList{"ports", "--quick"} << "unknown option: --quick" << none << "";
    QTest::newRow("fast read") << QStringList{"read", "--fast", "-p", "COM1", "-o", "a"} << "" << QStringList{"COM1"} << "";
    // "r.PDF" is accepted, so the report's suffix check ignores case. The "r.txt" row below is
    // refused.
    QTest::newRow("report") << QStringList{"report", "f.VMC", "-o", "r.PDF"} << "" << QStringList() << "f.VMC";
    QTest::newRow("report to a text file") << QStringList{"report", "f.VMC", "-o", "r.txt"}
                                           << "report needs -o FILE.pdf or -o FILE.html" << none << "";
    QTest::newRow("report with a port") << QStringList{"report", "f.VMC", "-p", "COM1", "-o", "r.pdf"}
                                        << "report takes no --port" << none << "";
    QTest::newRow("--fast without a module") << QStringList{"qvx-info", "f.qvx", "--fast"}
                                             << "only read, write, diff and firmware take --fast" << none << "";
    QTest::newRow("port twice") << QStringList{"read", "-p", "COM1", "-p", "COM1", "-o", "a"}
                                << "port given twice: COM1" << none << "";
    QTest::newRow("port without value") << QStringList{"read", "-o", "a", "--port"}
                                        << "--port needs a port: COM1..COM4, a device path or usb:SERIAL" << none << "";
    QTest::newRow("write without port") << QStringList{"write", "f.VMC"} << "write needs at least one --port" << none << "";
    QTest::newRow("write without file") << QStringList{"write", "-p", "COM1"} << "write needs exactly one file" << none << "";
    QTest::newRow("two files") << QStringList{"diff", "-p", "COM1", "a", "b"} << "diff needs exactly one file" << none << "";
    QTest::newRow("read without -o") << QStringList{"read", "-p", "COM1"} << "read needs -o FILE.VMC" << none << "";
    // Several ports reading into one fixed file name are refused. The name must contain {port} so
    // that each port saves its own file.
    QTest::newRow("read, ports share a file") << QStringList{"read", "-p", "COM1", "-p", "COM2", "-o", "a.VMC"}
                                              << "read from several ports needs {port} in the -o file name" << none << "";
    QTest::newRow("qvx-info with port") << QStringList{"qvx-info", "-p", "COM1", "f.qvx"} << "qvx-info takes no --port"
                                        << none << "";
    QTest::newRow("--yes on a read") << QStringList{"diff", "-p", "COM1", "f", "-y"}
                                     << "only write and firmware take --yes" << none << "";
    // "-80" after --rssi-min is taken as its value, not as an option, and the "=" form carries
    // "-30" as well.
    QTest::newRow("recipe") << QStringList{"recipe", "-o", "L.recipe", "--name", "L", "--config", "c.VMC",
                                           "--rssi-min", "-80", "--rssi-max=-30", "--absence-s", "0.5"}
                            << "" << none << "";
    QTest::newRow("recipe without a name") << QStringList{"recipe", "-o", "L.recipe", "--config", "c.VMC"}
                                           << "recipe needs --name" << none << "";
    QTest::newRow("recipe without files") << QStringList{"recipe", "-o", "L.recipe", "--name", "L"}
                                          << "a recipe needs a firmware file, a configuration file or both" << none << "";
    QTest::newRow("one radio limit") << QStringList{"recipe", "-o", "L", "--name", "L", "--config", "c", "--rssi-max", "-3"}
                                     << "the radio check needs both --rssi-min and --rssi-max" << none << "";
    QTest::newRow("a limit in words") << QStringList{"recipe", "-o", "L", "--name", "L", "--rssi-min", "low"}
                                      << "--rssi-min needs a whole number, not low" << none << "";
    // 0.4 s lies just below the least absence time of 0.5 s, which the message names.
    QTest::newRow("absence below its least")
        << QStringList{"recipe", "-o", "L", "--name", "L", "--config", "c", "--absence-s", "0.4"}
        << "the absence time must lie within 0.5..600 s" << none << "";
    QTest::newRow("recipe with a port") << QStringList{"recipe", "-o", "L", "--name", "L", "-p", "COM1"}
                                        << "recipe takes no --port" << none << "";
    QTest::newRow("a recipe option on a write") << QStringList{"write", "-p", "COM1", "f.VMC", "--skip-same-firmware"}
                                                << "only recipe takes --name, --firmware, --config and the recipe's settings"
                                                << none << "";
    // A plan write names a station, and --force and -y go with it. No file argument is needed.
    QTest::newRow("write a station of a plan")
        << QStringList{"write", "-p", "COM1", "--plan", "A.VMA", "--station", "Slave2", "--force", "-y"} << ""
        << QStringList{"COM1"} << "";
    QTest::newRow("diff against a plan") << QStringList{"diff", "-p", "COM1", "--plan=A.VMA"} << "" << QStringList{"COM1"} << "";
    QTest::newRow("a plan and a file") << QStringList{"diff", "-p", "COM1", "--plan", "A.VMA", "f.VMC"}
                                       << "diff takes no file: f.VMC" << none << "";
    QTest::newRow("write --plan without a station") << QStringList{"write", "-p", "COM1", "--plan", "A.VMA"}
                                                    << "write --plan needs --station Master|Slave1..Slave4" << none << "";
    QTest::newRow("a station beyond Slave4")
        << QStringList{"write", "-p", "COM1", "--plan", "A.VMA", "--station", "Slave5"}
        << "--station needs Master or Slave1..Slave4, not Slave5" << none << "";
    QTest::newRow("a plan on a read") << QStringList{"read", "-p", "COM1", "--plan", "A.VMA", "-o", "a.VMC"}
                                      << "only write and diff take --plan" << none << "";
    QTest::newRow("--force without a plan") << QStringList{"write", "-p", "COM1", "f.VMC", "--force"}
                                            << "--force goes with write --plan" << none << "";
}

void TestCli::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QStringList, ports);
    QFETCH(QString, file);
    // Parses in this process; no module or port is involved.
    const ParsedArguments parsed = parseArguments(arguments);
    QCOMPARE(parsed.error, error);
    if (error.isEmpty()) {
        QCOMPARE(parsed.options.ports, ports);
        QCOMPARE(parsed.options.file, file);
        // The fast flag must be set exactly when "--fast" appears among the arguments.
        QCOMPARE(parsed.options.fast, arguments.contains("--fast"));
    }
}

void TestCli::read_savesTheImageTheWindowLoadsByteForByte()
{
    SimProcessModule &sim = startSim();
    QVERIFY(!sim.device.isEmpty());
    const CliRun run = runCli({"read", "--port", sim.device, "-o", "unit.VMC"});
    QCOMPARE(run.exitCode, 0);
    // The summary line is built from the simulator's system data: firmware, serial number, date
    // code, customer and last configuration.
    QVERIFY2(run.out.contains(QStringLiteral("firmware 01.28, serial number 12.00345, date code 1234, customer D000012, "
                                             "last configuration 5.03.2013")),
             qPrintable(run.out));
    const std::optional<ConfigWords> module = sim.image();
    QVERIFY(module);
    // The saved file must hold the same words as the simulator's own configuration file.
    QCOMPARE(readConfig(path("unit.VMC")), module);

    // The window loads the file and saves it again: the same bytes.
    RunningProgram program;
    QString error;
    // Starts the window in this process with no module attached.
    QVERIFY2(program.start(&error, RunningProgram::Module::None), qPrintable(error));
    // Supplies the path that the load dialog asks for. MSpeichernClick gets its path from
    // saveNames in the same way.
    program.ui.openNames << path("unit.VMC");
    program.window().MLadenClick();
    QCOMPARE(program.document().configImage(), *module);
    program.ui.saveNames << path("again.VMC");
    program.window().MSpeichernClick();
    // A load followed by a save in the window must reproduce the command-line file byte for byte.
    QCOMPARE(fileBytes(path("again.VMC")), fileBytes(path("unit.VMC")));
}

void TestCli::write_leavesFileImageInModuleWithFactoryWordsKept()
{
    SimProcessModule &sim = startSim();
    const std::optional<ConfigWords> before = sim.image();
    QVERIFY(before);
    ConfigWords file = *before;
    file[Word::SystemId] = 77;
    file[Word::Channel] = 3;
    file[120] = 2;                 // an output's source
    file[Word::RadioCycle] = 5000; // beyond a third of the timeout: the rules shorten it
    file[Word::Serial] = 999;      // factory words of a file are not written
    QVERIFY(writeConfig(path("new.VMC"), file));

    const CliRun run = runCli({"write", "-p", sim.device, "new.VMC", "--yes"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY(run.out.contains(QStringLiteral("Verify ok, Gerät neu gestartet")));

    // Passing the file through a ConfigDocument applies the consistency rules, so the expected
    // image is what the window would send.
    ConfigDocument shown; // the file as the window would write it
    shown.takeImage(file);
    ConfigWords expected = shown.configImage();
    const QDate today = QDate::currentDate();
    // prepareWriteImage merges the file with the module's image it had before, keeping its factory
    // words, and stamps today's day, month and two-digit year.
    expected = prepareWriteImage(expected, *before, {today.day(), today.month(), today.year() % 100});
    const std::optional<ConfigWords> after = sim.image();
    QVERIFY(after);
    // The mask keeps the low 8 bits of every even word. For example, 300 becomes 44, because 300 =
    // 0x12C and 0x12C & 0xFF = 0x2C.
    for (int w = 0; w < ImageWords; w += 2)
        expected[size_t(w)] &= 0x00FF; // the module keeps 8 bits of an even word
    QCOMPARE(*after, expected);
    // The serial number comes from the module (345), not from the file's 999.
    QCOMPARE(int((*after)[Word::Serial]), 345);
    // The rules shortened the radio cycle of 5000 that the file asked for.
    QVERIFY((*after)[Word::RadioCycle] < 5000);
}

void TestCli::diff_listsDifferingWordsByNameAndValues()
{
    SimProcessModule &sim = startSim();
    ConfigWords file = *sim.image();
    QVERIFY(writeConfig(path("same.VMC"), file));
    const CliRun same = runCli({"diff", "-p", sim.device, "same.VMC"});
    // diff exits with 0 when the module matches the file.
    QCOMPARE(same.exitCode, 0);
    QVERIFY(same.out.contains(QStringLiteral("no difference")));

    file[Word::SystemId] = quint16(file[Word::SystemId] + 1);
    file[Word::Serial] = 1; // a factory word: never compared
    file[104] = 3;          // out2 source
    QVERIFY(writeConfig(path("other.VMC"), file));
    const CliRun run = runCli({"diff", "-p", sim.device, "other.VMC", "--json"});
    // Exit code 5 marks a difference, and --json prints one object for the module.
    QCOMPARE(run.exitCode, 5);
    const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(result.value("outcome").toString(), QStringLiteral("differs"));
    const QJsonArray differences = result.value("differences").toArray();
    // Only two words differ, the system ID and the out2 source. The changed serial number is not
    // listed.
    QCOMPARE(differences.size(), 2);
    QCOMPARE(differences[0].toObject().value("address").toInt(), Word::SystemId);
    QCOMPARE(differences[0].toObject().value("name").toString(), QStringLiteral("system ID"));
    QCOMPARE(differences[0].toObject().value("file").toInt(), int(file[Word::SystemId]));
    // The module still holds the old system ID, which is one less than the file's value.
    QCOMPARE(differences[0].toObject().value("module").toInt(), int(file[Word::SystemId]) - 1);
    QCOMPARE(differences[1].toObject().value("name").toString(), QStringLiteral("out2 source"));
    QCOMPARE(differences[1].toObject().value("file").toInt(), 3);

    // A module holding a radio cycle the rules do not allow (6 s with a 12 s time-out) is
    // compared as it is, as the window compares it: a write of the same file would change it.
    ConfigWords odd = *sim.image();
    odd[Word::RadioCycle] = 600;
    odd[Word::RadioTimeout] = 1200;
    // The checksum is recomputed after the two edits so the simulator accepts the file as its
    // configuration.
    odd[Word::Checksum] = imageChecksum(odd);
    QVERIFY(writeConfig(path("odd.VMC"), odd));
    // A second simulator starts with this image as its configuration.
    SimProcessModule &oddModule = startSim({"--config", path("odd.VMC")});
    const CliRun oddRun = runCli({"diff", "-p", oddModule.device, "odd.VMC", "--json"});
    QCOMPARE(oddRun.exitCode, 5);
    const QJsonArray oddDifferences =
        QJsonDocument::fromJson(oddRun.out.toUtf8()).object().value("differences").toArray();
    QVERIFY(!oddDifferences.isEmpty());
    // The first difference is the radio cycle, with the module's unchanged 600, because the file
    // is put through the rules before the comparison.
    QCOMPARE(oddDifferences[0].toObject().value("address").toInt(), Word::RadioCycle);
    QCOMPARE(oddDifferences[0].toObject().value("module").toInt(), 600);
}

void TestCli::report_writesThePdfOrHtmlOfAFile()
{
    ConfigWords file = ModuleFirmware::factoryImage();
    file[Word::SystemId] = 77;
    QVERIFY(writeConfig(path("unit.VMC"), file));
    const CliRun html = runCli({"report", "unit.VMC", "-o", "unit.html"});
    QVERIFY2(html.exitCode == 0, qPrintable(html.out + html.err));
    const QString text = QString::fromUtf8(fileBytes(path("unit.html")));
    // The HTML report shows the system ID and the file name, without its folder.
    QVERIFY(text.contains(QStringLiteral("<td>System-ID:</td><td>77</td>")));
    QVERIFY(text.contains(QStringLiteral("<td>Datei:</td><td>unit.VMC</td>")));
    const CliRun pdf = runCli({"report", "unit.VMC", "-o", "unit.pdf"});
    QVERIFY2(pdf.exitCode == 0, qPrintable(pdf.out + pdf.err));
    // "%PDF" is the header every PDF file starts with.
    QVERIFY(fileBytes(path("unit.pdf")).startsWith("%PDF"));
}

void TestCli::plan_twoStationsWrittenThenFoundByTheirRole()
{
    // Both modules start as the factory made them: masters of system 1.
    SimProcessModule &first = startSim();
    SimProcessModule &second = startSim();
    ConfigWords master = *first.image();
    master[Word::SystemId] = 17;
    // One extension group and no Slave2 address. A plan made from these two files then has a
    // Master and a Slave1.
    master[Word::ExtensionGroups] = 1;
    master[Word::Slave2Address] = 0;
    ConfigWords slave = master;
    // The copy takes the Slave1 role, so the two files have different roles.
    setRole(slave, 1);
    QVERIFY(writeConfig(path("master.VMC"), master) && writeConfig(path("slave.VMC"), slave));
    const CliRun from = runCli({"plan", "from", "master.VMC", "slave.VMC", "-o", "halle.VMA"});
    QCOMPARE(from.exitCode, 0);
    // The plan is named after its output file, lists the stations of both files, and has no
    // findings.
    QVERIFY2(from.out.contains("plan \"halle\" (halle.VMA): Master, Slave1\nno findings"), qPrintable(from.out));

    // A module of another system (or role) takes a station only with --force.
    QCOMPARE(runCli({"write", "--plan", "halle.VMA", "--station", "Master", "-p", first.device, "-y", "--force"}).exitCode, 0);
    const CliRun refused = runCli({"write", "--plan", "halle.VMA", "--station", "Slave1", "-p", second.device, "-y"});
    // Exit code 2 means the write was refused and nothing was written. The next line confirms that
    // the module still has system ID 1.
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.out.contains("Gerät ist Master mit System-ID 1, Station Slave1 hat System-ID 17: nothing written"),
             qPrintable(refused.out));
    QCOMPARE(int((*second.image())[Word::SystemId]), 1);
    const CliRun forced = runCli({"write", "--plan", "halle.VMA", "--station", "Slave1", "-p", second.device, "-y", "--force"});
    QVERIFY2(forced.exitCode == 0, qPrintable(forced.out + forced.err));

    // Each module is the station of its role, as the plan has it.
    const CliRun diff = runCli({"diff", "--plan", "halle.VMA", "-p", first.device, "-p", second.device, "--json"});
    QVERIFY2(diff.exitCode == 0, qPrintable(diff.out + diff.err));
    const QStringList lines = diff.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject result = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        QCOMPARE(result.value("station").toString(), i == 0 ? QStringLiteral("Master") : QStringLiteral("Slave1"));
        QCOMPARE(result.value("message").toString(),
                 QStringLiteral("Gerät ist %1 der Anlage, no difference").arg(i == 0 ? "Master" : "Slave1"));
    }
    // Against the plan of another system neither belongs.
    master[Word::SystemId] = 18;
    QVERIFY(writeConfig(path("other.VMC"), master));
    QCOMPARE(runCli({"plan", "from", "other.VMC", "-o", "other.VMA"}).exitCode, 5); // one station, addresses of two
    const CliRun other = runCli({"diff", "--plan", "other.VMA", "-p", second.device});
    // The second module now has system ID 17 and the plan has 18, so it does not belong to the
    // plan.
    QCOMPARE(other.exitCode, 5);
    QVERIFY2(other.out.contains("Gerät gehört nicht zur Anlage: System-ID 17, Anlage 18"), qPrintable(other.out));

    const CliRun report = runCli({"report", "halle.VMA", "-o", "halle.html"});
    QVERIFY2(report.exitCode == 0, qPrintable(report.out + report.err));
    const QString html = QString::fromUtf8(fileBytes(path("halle.html")));
    QVERIFY(html.contains("<h2>Anlagenbericht</h2>") && html.contains("<h2>Station Slave1</h2>"));
    // The number of forced page breaks is checked to be two for this two-station plan report.
    QCOMPARE(html.count("page-break-before: always"), 2);
}

void TestCli::recipe_stampsItsFilesOrRefusesThem()
{
    QVERIFY(writeConfig(path("unit.VMC"), ModuleFirmware::factoryImage()));
    // The recipe goes into line/ and its files into files/. Its stored paths must therefore be
    // relative to the recipe's own folder.
    QVERIFY(QDir(m_dir->path()).mkpath("line") && QDir(m_dir->path()).mkpath("files"));
    QVERIFY(!demoFirmware(2, "files/update.qvx").isEmpty());
    const CliRun run = runCli({"recipe", "-o", "line/LINE.recipe", "--name", "Linie 1", "--firmware",
                               "files/update.qvx", "--config", "unit.VMC", "--skip-same-firmware", "--json"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
    // The recipe records the SHA-256 of the configuration file's bytes as a hex string.
    QCOMPARE(result.value("configurationSha256").toString(), QString::fromLatin1(sha256Hex(fileBytes(path("unit.VMC")))));
    // What a station reads back: the files found from the recipe's own folder.
    const LoadedRecipe loaded = loadRecipe(path("line/LINE.recipe"));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    // Both paths start from line/, so the firmware path is ../files/update.qvx and the
    // configuration path is ../unit.VMC.
    QCOMPARE(loaded.recipe.firmwarePath, QStringLiteral("../files/update.qvx"));
    QCOMPARE(loaded.recipe.configPath, QStringLiteral("../unit.VMC"));
    QVERIFY(loaded.recipe.skipSameFirmware);

    // A configuration that does not load makes no recipe, and leaves none behind.
    QFile::resize(path("unit.VMC"), 100);
    const CliRun refused = runCli({"recipe", "-o", "bad.recipe", "--name", "x", "--config", "unit.VMC"});
    QCOMPARE(refused.exitCode, 3);
    QVERIFY2(refused.err.contains(QStringLiteral("keine gültige Konfigurationsdatei")), qPrintable(refused.err));
    QVERIFY(!QFile::exists(path("bad.recipe")));
}

void TestCli::firmware_leavesProgramMemoryEqualToTheFile_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fast");
    QTest::newRow("running module") << QStringList{} << 5 << false;
    // Left in its bootloader by an interrupted update: no answer to the boot command, but its
    // start window still comes.
    QTest::newRow("interrupted before") << QStringList{"--incomplete"} << 5 << false;
    // Each reply is waited for, however long the flash takes, never a fixed time.
    QTest::newRow("slow flash") << QStringList{"--flash-ms", "20"} << 5 << false;
    // 161 rows fill the whole program memory. Combined with --fast and a 20 ms flash time, each
    // row's reply has to be waited for.
    QTest::newRow("whole memory, fast, slow flash") << QStringList{"--flash-ms", "20"} << 161 << true;
    QTest::newRow("fast, interrupted before") << QStringList{"--incomplete"} << 5 << true;
}

void TestCli::firmware_leavesProgramMemoryEqualToTheFile()
{
    QFETCH(QStringList, simArguments);
    QFETCH(int, rows);
    QFETCH(bool, fast);
    SimProcessModule &sim = startSim(simArguments);
    const QString file = demoFirmware(rows);
    QVERIFY(!file.isEmpty());
    QStringList arguments{"firmware", "-p", sim.device, file, "-y"};
    if (fast)
        arguments << "--fast";
    const CliRun run = runCli(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY(run.out.contains(QStringLiteral("Firmware-Update abgeschlossen")));
    QVERIFY(run.out.contains(QStringLiteral("rows 100%"))); // plain progress lines, no terminal
    // The note about waiting for the bootloader must appear exactly for the modules started with
    // --incomplete.
    QCOMPARE(run.out.contains(QStringLiteral("no answer to the boot command, waiting for the bootloader")),
             simArguments.contains("--incomplete"));

    FirmwareFile parsed;
    SilentFirmwareReport report;
    QCOMPARE(parsed.parse(FirmwareFile::decode(fileBytes(file)), report), FirmwareFile::Outcome::Usable);
    QList<quint32> instructions;
    // Each instruction is made from two 16-bit words, the high one first. For example, 0x0001 and
    // 0x2345 give 0x00012345.
    for (int a = 0; a < parsed.addressCount(); a += 2)
        instructions << (quint32(parsed.progImage()[size_t(a)]) << 16 | parsed.progImage()[size_t(a + 1)]);
    // The reset that ends the update makes the simulator write its memory.
    QTRY_COMPARE_WITH_TIMEOUT(MemoryFile::difference(sim.memoryFile, instructions), QString(), 5000);
}

void TestCli::firmwareJob_endsWithOneResetFrame()
{
    // In this process, so the module's side of the line can be read.
    ModuleSimulator module;
    QVERIFY(module.open());
    module.setCountdownInterval(200);
    const QString file = demoFirmware(2);
    SilentFirmwareReport report;
    const FirmwareLoad load = loadFirmwareFile(file, report);
    QCOMPARE(load.outcome, FirmwareLoad::Outcome::Usable);
    QString error;
    ModuleJob::Work work;
    work.command = CliOptions::Command::Firmware;
    work.firmware = load.file;
    // The job is built directly from the parsed device path and the loaded firmware, without going
    // through the command-line program.
    ModuleJob job(PortTarget::parse(module.devicePath(), &error), work);
    QSignalSpy finished(&job, &ModuleJob::finished);
    job.start();
    QVERIFY(finished.wait(20000));
    QVERIFY2(job.outcome().ok(), qPrintable(job.outcome().message));
    QTRY_VERIFY(!module.bootloaderRunning());
    // The frame the simulator must have received exactly once, built with its checksum and then
    // masked.
    const QByteArray reset = masked(withChecksum(QByteArray::fromHex("10b0")));
    // Waiting 300 ms for a finished signal that must not come gives any late bytes time to arrive
    // before the count.
    QVERIFY(!finished.wait(300)); // whatever the job still sends has arrived
    QCOMPARE(module.received().count(reset), 1);
}

void TestCli::qvxInfo_describesFileWithoutAModule_data()
{
    QTest::addColumn<bool>("corrupt");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("checksum");
    QTest::newRow("good") << false << 0 << "good";
    QTest::newRow("checksum bad") << true << 3 << "bad";
}

void TestCli::qvxInfo_describesFileWithoutAModule()
{
    QFETCH(bool, corrupt);
    QFETCH(int, exitCode);
    QFETCH(QString, checksum);
    QString file = demoFirmware(3);
    if (corrupt) {
        QByteArray bytes = fileBytes(file);
        // Finds the second line that starts with ':' and moves two bytes past the "\n:" to the
        // first character after the colon.
        const qsizetype data = bytes.indexOf("\n:", bytes.indexOf("\n:") + 1) + 2;
        // A '1' becomes '2' and any other character becomes '1', so the digit always changes and
        // the checksum no longer matches.
        bytes[data] = bytes[data] == '1' ? '2' : '1'; // one digit of an instruction
        QFile out(path("corrupt.qvx"));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        file = out.fileName();
    }
    const CliRun run = runCli({"qvx-info", file, "--json"});
    QCOMPARE(run.exitCode, exitCode);
    const QJsonObject info = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(info.value("checksum").toString(), checksum);
    // Version, start address and instruction count come from the file even when its checksum is
    // bad.
    QCOMPARE(info.value("version").toString(), QStringLiteral("1.30"));
    QCOMPARE(info.value("startAddress").toString(), QStringLiteral("0x0000"));
    // Three rows of 64 instructions each give 192.
    QCOMPARE(info.value("instructions").toInt(), 3 * 64);
    if (!corrupt) {
        // Row and page counts are only checked for the good file. A bad checksum exits with 3.
        QCOMPARE(info.value("rowsToWrite").toInt(), 3);
        QCOMPARE(info.value("pagesToErase").toInt(), 1);
    }
}

void TestCli::ports_listsComPortsAndAdapters()
{
    SimProcessModule &serial = startSim();
    SimProcessModule &adapter = startSim();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment maps COM1 to a simulator, COM2 to a path that does not exist, and an
    // adapter's serial number to the second simulator.
    env.insert("VELKA_COM1", serial.device);
    env.insert("VELKA_COM2", path("nothing-here"));
    env.insert("VELKA_USB_ADAPTERS", QStringLiteral("QVK00042=") + adapter.device);
    const CliRun run = runCli({"ports"}, env);
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // Five lines: COM1 to COM4 in order, followed by the single adapter.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].startsWith(QStringLiteral("COM1")) && lines[0].contains(serial.device)
                 && lines[0].endsWith(QStringLiteral("available")),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QStringLiteral("not available")), qPrintable(lines[1]));
    QVERIFY2(lines[4].startsWith(QStringLiteral("usb:QVK00042")) && lines[4].contains(adapter.device), qPrintable(lines[4]));

    // The adapter is reached by its serial number.
    const CliRun read = runCli({"read", "-p", "usb:QVK00042", "-o", "a.VMC"}, env);
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(readConfig(path("a.VMC")), adapter.image());
}

void TestCli::failure_endsWithItsExitCodeAndMessage_data()
{
    QTest::addColumn<QStringList>("simArguments");
    // Before the run, "DEV" is replaced by the simulator's device path and "PTS" by that path
    // without its leading "/dev/".
    QTest::addColumn<QStringList>("arguments"); // "DEV" is the module's device
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("silent module") << QStringList{"--fault", "silent"} << QStringList{"read", "-p", "DEV", "-o", "a.VMC"}
                                   << 1 << "Fehler bei Kommunikation: timeout";
    QTest::newRow("bad checksum") << QStringList{"--fault", "bad-checksum"}
                                  << QStringList{"read", "-p", "DEV", "-o", "a.VMC"} << 1
                                  << "fehlerhafte Checksumme in Antwort von Gerät";
    // Word 70 is written as 300, and the module keeps only its low 8 bits (44), so the verify
    // fails with exit code 4.
    QTest::newRow("verify mismatch") << QStringList{} << QStringList{"write", "-p", "DEV", "-y", "w70.VMC"} << 4
                                     << "!!! FEHLER Verify !!! Adresse [70]: soll:300  ist:44";
    QTest::newRow("refused firmware file") << QStringList{} << QStringList{"firmware", "-p", "DEV", "-y", "nover.qvx"}
                                           << 3 << "Kein Update möglich: die Firmwareversion der Datei hat keinen Punkt";
    QTest::newRow("missing port") << QStringList{} << QStringList{"read", "-p", "/dev/velka-none", "-o", "a.VMC"} << 1
                                  << "Fehler Kommunikationsport: /dev/velka-none";
    QTest::newRow("missing adapter") << QStringList{} << QStringList{"diff", "-p", "usb:QVK99999", "w70.VMC"} << 1
                                     << "USB-Adapter QVK99999 nicht gefunden";
    QTest::newRow("bootloader error reply") << QStringList{"--boot-fault", "1:5=error-reply"}
                                            << QStringList{"firmware", "-p", "DEV", "-y", "update.qvx"} << 1
                                            << "Fehlermeldung [80] vom Gerät erhalten";
    // Without --yes and without a terminal to ask at, the write is refused with exit code 2.
    QTest::newRow("not confirmed") << QStringList{} << QStringList{"write", "-p", "DEV", "w70.VMC"} << 2
                                   << "write changes the module: confirm at a terminal or give --yes";
    QTest::newRow("missing file") << QStringList{} << QStringList{"write", "-p", "DEV", "-y", "none.VMC"} << 3
                                  << "Datei nicht gefunden: none.VMC";
    // Usage errors exit with 2, as in the arguments test.
    QTest::newRow("usage") << QStringList{} << QStringList{"read", "-p", "DEV"} << 2 << "read needs -o FILE.VMC";
    // The same verdicts when replies are judged as soon as they are whole.
    QTest::newRow("silent module, fast") << QStringList{"--fault", "silent"}
                                         << QStringList{"read", "--fast", "-p", "DEV", "-o", "a.VMC"} << 1
                                         << "Fehler bei Kommunikation: timeout";
    QTest::newRow("bad checksum, fast") << QStringList{"--fault", "bad-checksum"}
                                        << QStringList{"diff", "--fast", "-p", "DEV", "w70.VMC"} << 1
                                        << "fehlerhafte Checksumme in Antwort von Gerät";
    QTest::newRow("trailing bytes, fast") << QStringList{"--fault", "trailing"}
                                          << QStringList{"read", "--fast", "-p", "DEV", "-o", "a.VMC"} << 1
                                          << "fehlerhafte Checksumme in Antwort von Gerät";
    // An output that cannot be made is found before any module is woken.
    QTest::newRow("read into a missing folder") << QStringList{} << QStringList{"read", "-p", "DEV", "-o", "none/a.VMC"}
                                                << 3 << "Datei kann nicht gespeichert werden: none/a.VMC (";
    // w70.VMC is a file, so no folder can be made below it for the {port} names.
    QTest::newRow("{port} below a file") << QStringList{}
                                         << QStringList{"read", "-p", "DEV", "-p", "COM4", "-o", "w70.VMC/{port}.VMC"}
                                         << 3 << "Datei kann nicht gespeichert werden: w70.VMC/";
    QTest::newRow("report of a firmware file") << QStringList{} << QStringList{"report", "nover.qvx", "-o", "r.pdf"}
                                               << 3 << "Fehler bei Datei Laden: keine gültige Konfigurationsdatei: nover.qvx";
    QTest::newRow("report into a missing folder") << QStringList{} << QStringList{"report", "w70.VMC", "-o", "none/r.pdf"}
                                                  << 3 << "Datei kann nicht gespeichert werden: none/r.pdf (";
    QTest::newRow("plan check of a configuration file")
        << QStringList{} << QStringList{"plan", "check", "w70.VMC"} << 3
        << "Fehler bei Anlage Laden: keine gültige Anlagendatei: w70.VMC (Zeile 1: keine Anlagendatei";
    // w70.VMC and again.VMC have the same contents, so both are Master and one plan cannot hold
    // both.
    QTest::newRow("plan from two files of one role")
        << QStringList{} << QStringList{"plan", "from", "w70.VMC", "again.VMC", "-o", "p.VMA"} << 3
        << "w70.VMC and again.VMC are both Master: a plan has one station of each role";
    QTest::newRow("write a station the plan lacks")
        << QStringList{} << QStringList{"write", "-p", "DEV", "-y", "--plan", "one.VMA", "--station", "Slave3"} << 2
        << "one.VMA has no station Slave3";
    // The device path and that path without "/dev/" expand {port} to the same file name.
    QTest::newRow("{port} names that meet") << QStringList{}
                                            << QStringList{"read", "-p", "DEV", "-p", "PTS", "-o", "{port}.VMC"} << 3
                                            << "(two ports would save to it)";
}

void TestCli::failure_endsWithItsExitCodeAndMessage()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    SimProcessModule &sim = startSim(simArguments);
    QVERIFY(!sim.device.isEmpty());
    // Every row builds the same files: w70.VMC, and again.VMC with the same contents, both based
    // on the simulator's image.
    ConfigWords w70 = *sim.image();
    w70[70] = 300; // the module keeps 8 bits of an even word: 44
    QVERIFY(writeConfig(path("w70.VMC"), w70));
    QVERIFY(writeConfig(path("again.VMC"), w70));
    InstallationPlan one;
    one.stations[0] = w70;
    // one.VMA has a station only at index 0, so a write to Slave3 finds no station.
    QVERIFY(PlanFile::save(one, path("one.VMA"), nullptr));
    QVERIFY(!demoFirmware(3).isEmpty());
    QByteArray noPoint = fileBytes(path("update.qvx"));
    // Replacing the dot in the version gives a firmware file that the firmware command refuses
    // with exit code 3.
    noPoint.replace("1.30", "1-30");
    QFile out(path("nover.qvx"));
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(noPoint) == noPoint.size());
    out.close();

    arguments.replaceInStrings(QRegularExpression("^DEV$"), sim.device);
    // The module's device without "/dev/": another port that saves under the same name.
    arguments.replaceInStrings(QRegularExpression("^PTS$"), sim.device.mid(5));
    const CliRun run = runCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
    // Besides the expected message, the error output must not report an abnormal end.
    QVERIFY2(!run.err.contains(QStringLiteral("Aborted")), qPrintable(run.err));
    // One line per port, and no line for a file that was refused before any port was touched.
    const int resultLines = int(run.out.split('\n').filter(QRegularExpression("  [0-9]+\\.[0-9]{2} s  ")).size());
    QCOMPARE(resultLines, exitCode == 2 || exitCode == 3 ? 0 : 1);
}

void TestCli::parallelWrite_eachModuleEndsWithItsOwnOutcome()
{
    // Four modules at real line speed; the third never answers.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!startSim(i == 2 ? QStringList{"--pace", "--fault", "silent"} : QStringList{"--pace"}).device.isEmpty());
    ConfigWords file = *m_sims[0]->image();
    const quint16 systemIdBefore = file[Word::SystemId];
    file[Word::SystemId] = 91;
    QVERIFY(writeConfig(path("fleet.VMC"), file));

    QStringList arguments{"write", "fleet.VMC", "--yes", "--json"};
    for (const auto &sim : m_sims)
        arguments << "--port" << sim->device;
    const CliRun run = runCli(arguments);
    // The overall exit code is that of the first port that failed, here the silent one.
    QCOMPARE(run.exitCode, 1); // the first port that failed: the silent one
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // One JSON line per port, in the order the ports were given.
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject result = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        QCOMPARE(result.value("port").toString(), m_sims[size_t(i)]->device);
        if (i == 2) {
            QCOMPARE(result.value("outcome").toString(), QStringLiteral("communication-failed"));
            QCOMPARE(result.value("message").toString(), QStringLiteral("Fehler bei Kommunikation: timeout"));
            // The silent module keeps its old system ID, because nothing was written to it.
            QCOMPARE((*m_sims[2]->image())[Word::SystemId], systemIdBefore);
            continue;
        }
        QCOMPARE(result.value("outcome").toString(), QStringLiteral("ok"));
        QCOMPARE(result.value("verify").toString(), QStringLiteral("ok"));
        QCOMPARE(result.value("serialNumber").toString(), QStringLiteral("12.00345"));
        QCOMPARE(int((*m_sims[size_t(i)]->image())[Word::SystemId]), 91);
    }
}

void TestCli::terminal_asksAndRedrawsProgressInPlace_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("yes") << QByteArray("y\n") << 0;
    // Answering "n" ends with exit code 2 and does nothing.
    QTest::newRow("no") << QByteArray("n\n") << 2;
}

void TestCli::terminal_asksAndRedrawsProgressInPlace()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, exitCode);
    SimProcessModule &first = startSim();
    SimProcessModule &second = startSim();
    QVERIFY(writeConfig(path("unit.VMC"), *first.image()));

    // velka-cli's input and outputs are a terminal; the test types the answer ahead.
    PseudoTerminal terminal;
    QVERIFY(terminal.open());
    // The answer is written to the master side before the program starts, so it is already waiting
    // when the question is asked.
    QCOMPARE(::write(terminal.masterFd(), answer.constData(), size_t(answer.size())), ssize_t(answer.size()));
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    cli.setStandardInputFile(terminal.devicePath());
    cli.setStandardOutputFile(terminal.devicePath());
    // All three standard streams use the terminal device, so the program sees a terminal, asks its
    // question and redraws its progress.
    cli.setStandardErrorFile(terminal.devicePath());
    cli.start(QStringLiteral(VELKA_CLI_PATH), {"write", "unit.VMC", "-p", first.device, "-p", second.device});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), exitCode);

    ::fcntl(terminal.masterFd(), F_SETFL, ::fcntl(terminal.masterFd(), F_GETFL) | O_NONBLOCK);
    QByteArray shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal.masterFd(), buffer, sizeof buffer)) > 0;)
        shown.append(buffer, n);
    // The question names the file and both devices in the order they were given.
    QVERIFY2(shown.contains(QByteArray("Write unit.VMC to ") + first.device.toUtf8() + ", "
                            + second.device.toUtf8() + "? [y/N]"),
             shown.constData());
    if (exitCode != 0) {
        QVERIFY(shown.contains("not confirmed, nothing was done"));
        // After a "no", no module was even read.
        QVERIFY(!shown.contains("reading"));
        return;
    }
    // Two progress lines, drawn again in place (two lines up) at every step.
    QVERIFY2(shown.contains("\x1b[2A\r\x1b[2K"), shown.constData());
    QVERIFY(shown.contains(first.device.toUtf8() + ": verifying"));
    // Each of the two modules reports its own successful verify once.
    QCOMPARE(shown.count("Verify ok, Gerät neu gestartet"), 2);
}

void TestCli::stationArguments_data()
{
    QTest::addColumn<QStringList>("arguments"); // {dir}: the test's folder
    QTest::addColumn<QString>("error");          // empty: accepted
    QTest::newRow("two slots") << QStringList{"L.recipe", "--slot", "A=COM1", "--slot=B=usb:QVK1"} << "";
    QTest::newRow("every option") << QStringList{"L.recipe", "--slot", "A=/dev/ttyUSB0", "--journal", "j.sqlite",
                                                 "--station", "S1", "--operator", "Anna", "--order", "WO-1",
                                                 "--start", "manual", "--units", "3", "--json"} << "";
    QTest::newRow("no recipe") << QStringList{"--slot", "A=COM1"} << "station needs a recipe file";
    QTest::newRow("no slot") << QStringList{"L.recipe"} << "at least one --slot";
    QTest::newRow("slot without a port") << QStringList{"L.recipe", "--slot", "A="} << "NAME=PORT";
    QTest::newRow("slot without a name") << QStringList{"L.recipe", "--slot", "=COM1"} << "NAME=PORT";
    QTest::newRow("no port") << QStringList{"L.recipe", "--slot", "A=COM5"} << "not a port: COM5";
    // Slot names are compared ignoring case, so "A" and "a" clash.
    QTest::newRow("one name twice") << QStringList{"L.recipe", "--slot", "A=COM1", "--slot", "a=COM2"}
                                    << "two slots are named a";
    QTest::newRow("one port twice") << QStringList{"L.recipe", "--slot", "A=/dev/ttyUSB0", "--slot", "B=/dev/ttyUSB0"}
                                    << "lead to the same device";
    // by-path-1 is a symbolic link to tty0, which stationArguments creates, so both slots resolve
    // to one device.
    QTest::newRow("a link and its device") << QStringList{"L.recipe", "--slot", "A={dir}/by-path-1", "--slot", "B={dir}/tty0"}
                                           << "the slots A and B lead to the same device";
    // Adapter serial numbers also clash ignoring case.
    QTest::newRow("one adapter twice") << QStringList{"L.recipe", "--slot", "A=usb:QVK1", "--slot", "B=usb:qvk1"}
                                       << "lead to the same device (usb:QVK1)";
    QTest::newRow("start") << QStringList{"L.recipe", "--slot", "A=COM1", "--start", "now"} << "auto or manual";
    QTest::newRow("units 0") << QStringList{"L.recipe", "--slot", "A=COM1", "--units", "0"} << "from 1 to";
    QTest::newRow("work order with a line break") << QStringList{"L.recipe", "--slot", "A=COM1", "--order", "W\nO"}
                                                  << "control character";
    QTest::newRow("two recipes") << QStringList{"L.recipe", "M.recipe", "--slot", "A=COM1"} << "one recipe file, not 2";
    // A journal URL without a password is accepted. The next row, whose URL carries a password, is
    // refused.
    QTest::newRow("a journal's URL") << QStringList{"L.recipe", "--slot", "A=COM1", "--journal", "postgres://s@db/velka"}
                                     << "";
    QTest::newRow("a journal's URL with a password")
        << QStringList{"L.recipe", "--slot", "A=COM1", "--journal", "postgresql://s:pw@db/velka"}
        << "--journal: the journal's URL carries a password";
}

void TestCli::stationArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // Every row gets the file tty0 and the link by-path-1 that the "{dir}" rows refer to.
    QVERIFY(QFile(path("tty0")).open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(path("tty0"), path("by-path-1")));
    for (QString &argument : arguments)
        argument.replace(QLatin1String("{dir}"), m_dir->path());
    const StationArguments parsed = parseStationArguments(arguments);
    // A refusal only has to contain the expected part of its message.
    if (error.isEmpty())
        QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    else
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
}

void TestCli::station_refusesBeforeAnyPortIsTouched_data()
{
    QTest::addColumn<QString>("spoil"); // what is done to the recipe's files or the journal
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("configuration changed") << "config" << 3 << "changed since the recipe was made";
    QTest::newRow("firmware missing") << "firmware" << 3 << "update.qvx";
    QTest::newRow("not a recipe") << "recipe" << 3 << "line.recipe";
    // The journal's stored schema version is raised to 3, which the station refuses.
    QTest::newRow("journal of a newer version") << "journal" << 3 << "schema version 3";
    QTest::newRow("two slots on one module") << "slots" << 2 << "lead to the same device";
}

void TestCli::station_refusesBeforeAnyPortIsTouched()
{
    QFETCH(QString, spoil);
    const QString recipe = lineRecipe();
    QVERIFY(!recipe.isEmpty());
    ModuleSimulator sim;
    QVERIFY(sim.open());
    const QString journal = path("journal.sqlite");
    {
        // Opening the journal once creates it, so its bytes can be compared afterwards.
        QString error;
        QVERIFY(openSqliteJournal(journal, QStringLiteral("setup"), {}, &error));
    }
    if (spoil == "config")
        QVERIFY(writeConfig(path("unit.VMC"), []{ ConfigWords image = ModuleFirmware::factoryImage(); image[30] = 9; return image; }()));
    else if (spoil == "firmware")
        QVERIFY(QFile::remove(path("update.qvx")));
    else if (spoil == "recipe")
        QVERIFY(QFile(recipe).open(QIODevice::WriteOnly | QIODevice::Truncate));
    else if (spoil == "journal") {
        JournalConnection connection(journal, JournalConnection::Access::ReadWrite);
        QString error;
        QVERIFY(connection.open(&error));
        QVERIFY(connection.exec("UPDATE journal_info SET value = '3' WHERE key = 'schema_version'", &error));
    }
    // Every refusal must leave the journal's bytes unchanged.
    const QByteArray journalBefore = fileBytes(journal);
    QStringList arguments{"station", recipe, "--slot", "A=" + sim.devicePath(), "--journal", journal, "--units", "1"};
    if (spoil == "slots")
        arguments << "--slot" << "B=" + sim.devicePath();
    const CliRun run = runCli(arguments);
    QTEST(run.exitCode, "exitCode");
    QFETCH(QString, message);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(fileBytes(journal), journalBefore);
    // After 50 ms any bytes sent on the line would have arrived, so an empty received() shows that
    // no port was touched.
    QTest::qWait(50); // bytes on the line would have arrived by now
    QCOMPARE(sim.received(), QByteArray());
}

void TestCli::station_manualStartThenSigtermLetsTheUnitFinish()
{
    const QString recipe = lineRecipe();
    QVERIFY(!recipe.isEmpty());
    const SimProcessModule &a = startSim({"--serial", "1001"});
    const SimProcessModule &b = startSim({"--serial", "2002"});
    QProcess station;
    station.setWorkingDirectory(m_dir->path());
    station.start(QStringLiteral(VELKA_CLI_PATH),
                  {"station", recipe, "--slot", "A=" + a.device, "--slot", "B=" + b.device, "--journal", "j.sqlite",
                   "--station", "S1", "--operator", "Anna", "--order", "WO-7", "--start", "manual", "--json"});
    QList<QJsonObject> events;
    // Reads every complete line into events and then counts the events of that name. When a key is
    // given, that key must also hold the value. An empty name only drains the lines.
    const auto seen = [&](const QString &event, const QString &key = {}, const QString &value = {}) {
        while (station.canReadLine()) {
            QJsonParseError error;
            events << QJsonDocument::fromJson(station.readLine(), &error).object();
            if (error.error != QJsonParseError::NoError)
                qWarning("not JSON: %s", qPrintable(error.errorString()));
        }
        return std::count_if(events.begin(), events.end(), [&](const QJsonObject &o) {
            return o["event"].toString() == event && (key.isEmpty() || o[key].toString() == value);
        });
    };
    // Both modules answer; in manual mode they wait for the operator.
    QTRY_COMPARE_WITH_TIMEOUT(seen("state", "state", "ready"), 2, 15000);
    // For 1.5 s no unit may begin while the operator has not started one.
    QTest::qWait(1500);
    QCOMPARE(seen("unit_begun"), 0);
    // A line on standard input is the operator's start.
    station.write("\n");
    QTRY_COMPARE_WITH_TIMEOUT(seen("step", "step", "firmware"), 2, 15000);
    ::kill(pid_t(station.processId()), SIGTERM);
    QVERIFY(station.waitForFinished(30000));
    // Reads the lines that arrived before the process ended.
    seen("");
    QCOMPARE(station.exitCode(), 0);
    QCOMPARE(seen("unit_ended", "outcome", "PASS"), 2);
    QCOMPARE(seen("unit_begun"), 2);
    // The last event is "finished", and its totals count both units as passed.
    QCOMPARE(events.last()["event"].toString(), QStringLiteral("finished"));
    QCOMPARE(events.last()["totals"].toObject()["pass"].toInt(), 2);

    const CliRun report = runCli({"journal", "j.sqlite", "--json"});
    QCOMPARE(report.exitCode, 0);
    const QJsonObject yield = QJsonDocument::fromJson(report.out.toUtf8()).object();
    QCOMPARE(yield["pass"].toInt(), 2);
    // Both units passed at their first attempt, so the first-pass yield is 1.0.
    QCOMPARE(yield["firstPassYield"].toDouble(), 1.0);
    QString error;
    // Reads every record of the journal. The operator, work order and station given on the command
    // line must appear in it.
    const auto records = JournalReading::readJournal(path("j.sqlite"), std::nullopt, &error);
    QVERIFY(records);
    QCOMPARE(records->value(0).operatorName, QStringLiteral("Anna"));
    QCOMPARE(records->value(1).workOrder, QStringLiteral("WO-7"));
    QCOMPARE(records->value(0).station, QStringLiteral("S1"));
}

void TestCli::station_onATerminal_redrawsItsSlotLineAndTotals()
{
    const QString recipe = lineRecipe();
    QVERIFY(!recipe.isEmpty());
    const SimProcessModule &sim = startSim({"--serial", "1001"});
    PseudoTerminal terminal;
    QVERIFY(terminal.open());
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    // Only standard output is a terminal here. The redrawn lines must still use the escape
    // sequences.
    cli.setStandardOutputFile(terminal.devicePath());
    cli.start(QStringLiteral(VELKA_CLI_PATH), {"station", recipe, "--slot", "A=" + sim.device, "--journal", "j.sqlite",
                                               "--units", "1"});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    ::fcntl(terminal.masterFd(), F_SETFL, ::fcntl(terminal.masterFd(), F_GETFL) | O_NONBLOCK);
    QByteArray shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal.masterFd(), buffer, sizeof buffer)) > 0;)
        shown.append(buffer, n);
    // The slot's line and the totals, drawn again two lines up; the result scrolls above them.
    QVERIFY2(shown.contains("\x1b[2A\r\x1b[2KA  running: firmware"), shown.constData());
    QVERIFY(shown.contains("A: PASS serial 1001"));
    // At the end the slot line shows the stopped slot with its last result, and the totals line
    // follows it.
    QVERIFY2(shown.contains("\x1b[2KA  stopped  1001  last: PASS\n\r\x1b[2KPASS 1  FAIL 0  first-pass yield 100.0 %"), shown.constData());
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
