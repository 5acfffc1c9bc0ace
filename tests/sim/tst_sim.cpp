// The simulated module as a device, its application side, and the velka-sim program's options:
// driven through a plain QSerialPort on its pseudo-terminal, without the tool's link, so the two
// do not vouch for each other. The bootloader has tests of its own (tst_simbootloader).
#include "FixtureControl.h"
#include "ModuleSimulator.h"
#include "SimProcess.h"
#include "SimTestSupport.h"
#include "core/config/ConfigImage.h"
#include "core/firmware/FirmwareFile.h"
#include "core/firmware/FirmwareReport.h"
#include "core/firmware/RowTable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace SimTest;

class TestSim : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void factoryImage_isPlausible();
    void rejectedFrames_getNoAnswer_data();
    void rejectedFrames_getNoAnswer();
    void writeThenRead_returnsImageWithEvenWordsCut();
    void faultModes_shapeTheAnswer_data();
    void faultModes_shapeTheAnswer();
    void pacingAndDelay_takeTheirTime_data();
    void pacingAndDelay_takeTheirTime();
    void vanish_closesTheLineAfterHalfTheAnswer();
    void fixture_takesModulesOutAndPutsThemIn_data();
    void fixture_takesModulesOutAndPutsThemIn();

    void program_printsPathServesOptionsAndStopsOnTerm();
    void program_refusesConfigItCannotRead_data();
    void program_refusesConfigItCannotRead();
    void program_writesDemoFirmwareFile_data();
    void program_writesDemoFirmwareFile();
    void program_refusesDemoFirmwareItCannotWrite_data();
    void program_refusesDemoFirmwareItCannotWrite();
    void program_usbSerial_printsPathThenAdapterPair();
    void program_usbSerial_refusesWhatTheListCannotHold_data();
    void program_usbSerial_refusesWhatTheListCannotHold();

private:
    // Recreated before each test function and each data row, because init runs before every one.
    // Faults, fixture changes and written images therefore do not carry over.
    std::unique_ptr<ModuleSimulator> m_sim;
    std::unique_ptr<Line> m_line;
};

void TestSim::init()
{
    // The simulator opens its pseudo-terminal first; the Line then opens that device path as a
    // plain serial port.
    m_sim = std::make_unique<ModuleSimulator>();
    QVERIFY(m_sim->open());
    m_line = std::make_unique<Line>();
    QVERIFY(m_line->open(m_sim->devicePath()));
}

void TestSim::cleanup()
{
    // The line is closed first, while the simulator's device still exists.
    m_line.reset();
    m_sim.reset();
}

void TestSim::factoryImage_isPlausible()
{
    const ConfigWords image = m_sim->module().image();
    QCOMPARE(image[1], quint16(7));
    QCOMPARE(image[2], quint16(5));
    QCOMPARE(image[3], quint16(0x030D));
    QCOMPARE(image[5], quint16(345));
    QCOMPARE(image[7], quint16(1234));
    QCOMPARE(image[9], quint16(12));
    for (int w = 20; w <= 29; ++w)
        QVERIFY(image[w] != 0);
    QCOMPARE(image[31], quint16(786)); // defaults after the consistency rules
    QCOMPARE(image[35], quint16(1200));
    QCOMPARE(image[38], quint16(5));
    // Word 255 holds the checksum over the image, so any change to the factory words must also
    // update it.
    QCOMPARE(image[255], imageChecksum(image));
    // Even words carry only one byte on the wire (see the write and read test), so each even
    // factory word must fit in 0..255.
    for (int w = 0; w < 256; w += 2)
        QVERIFY(image[w] <= 255);
}

void TestSim::rejectedFrames_getNoAnswer_data()
{
    QTest::addColumn<QByteArray>("rejected");
    // A good read request with the lowest bit of its last byte flipped.
    QByteArray badChecksum = request('!', "\0\0\0\x80");
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 1);
    QTest::newRow("bad checksum") << badChecksum;
    // 'w' carrying BOOX instead of the expected guard text is refused, as is an unknown command
    // letter.
    QTest::newRow("boot without guard") << request('w', "BOOX");
    QTest::newRow("unknown command") << request('Z');
}

void TestSim::rejectedFrames_getNoAnswer()
{
    QFETCH(QByteArray, rejected);
    QSignalSpy answered(m_sim.get(), &ModuleSimulator::answered);
    // Followed by a good request: the only answer must be that one's.
    const QByteArray reply = m_line->exchange(rejected + request('a'), 6);
    QCOMPARE(reply.toHex(), QByteArray("ff610028fe77"));
    QCOMPARE(answered.count(), 1);
    // received() logs every byte the simulator read, so both frames arrived whole and the first
    // was dropped.
    QCOMPARE(m_sim->received(), rejected + request('a'));
}

void TestSim::writeThenRead_returnsImageWithEvenWordsCut()
{
    ConfigWords written;
    // Fixed seed 77: the same image on every run, with all 16 bits used in every word.
    QRandomGenerator random(77);
    for (quint16 &w : written)
        w = quint16(random.bounded(65536));
    std::array<quint8, PayloadBytes> payload;
    // 256 words pack into 384 bytes: 128 even words of one byte plus 128 odd words of two (128 +
    // 256).
    packImage(written, payload);

    // A write starts with a '1' request answered by ff32. The payload frame, led by ff33, is
    // answered by ff34. A '!' read then returns 390 bytes.
    QCOMPARE(m_line->exchange(request('1', "\x01\0\x01\x80"), 6).toHex(), QByteArray("ff320000fece"));
    const QByteArray data = frame(QByteArray("\xFF\x33", 2) + QByteArray(reinterpret_cast<const char *>(payload.data()), 384));
    QCOMPARE(m_line->exchange(data, 6).toHex(), QByteArray("ff340000fecc"));
    const QByteArray reply = m_line->exchange(request('!', "\0\0\0\x80"), 390);
    // 390 = 4 header bytes + 384 payload bytes + 2 trailing bytes. Rebuilding the frame from the
    // first 388 bytes reproduces the whole reply, so the last two bytes are the frame's own check
    // bytes.
    QCOMPARE(reply.size(), 390);
    QCOMPARE(reply.left(4).toHex(), QByteArray("ff220128"));
    QCOMPARE(frame(reply.left(388)), reply);

    std::array<quint8, PayloadBytes> readPayload;
    std::copy_n(reinterpret_cast<const quint8 *>(reply.constData()) + 4, 384, readPayload.begin());
    const ConfigWords read = unpackImage(readPayload);
    // Odd words come back whole, while even words lose their high byte: a written 0xABCD reads as
    // 0x00CD. The module's stored image must equal what was read.
    for (int w = 0; w < 256; ++w)
        QCOMPARE(read[w], w % 2 == 0 ? quint16(written[w] & 0xFF) : written[w]);
    QCOMPARE(m_sim->module().image(), read);
}

void TestSim::fixture_takesModulesOutAndPutsThemIn_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("serial"); // of the module in the fixture at the end; -1: empty
    // The module in the fixture at the start answers as serial 345 with firmware 01.28.
    QTest::newRow("out") << QStringList{"out"} << QStringList{"ok out serial=345 firmware=01.28"} << -1;
    QTest::newRow("out twice") << QStringList{"out", "out"}
                               << QStringList{"ok out serial=345 firmware=01.28", "error out: the fixture is empty"} << -1;
    // Leading, trailing and doubled spaces around a command are accepted.
    QTest::newRow("another in") << QStringList{"out", " in  serial=65535 firmware=01.30 "}
                                << QStringList{"ok out serial=345 firmware=01.28", "ok in serial=65535 firmware=01.30"}
                                << 65535;
    QTest::newRow("in over a module") << QStringList{"in"} << QStringList{"error in: a module is in the fixture (out first)"}
                                      << 345;
    QTest::newRow("serial too large") << QStringList{"out", "in serial=65536"}
                                      << QStringList{"ok out serial=345 firmware=01.28",
                                                     "error in: serial wants a number 0..65535"} << -1;
    // incomplete puts the module in its bootloader. Without firmware=, the answer shows 01.28.
    QTest::newRow("in its bootloader") << QStringList{"out", "in serial=7 incomplete"}
                                       << QStringList{"ok out serial=345 firmware=01.28",
                                                      "ok in serial=7 firmware=01.28 incomplete"} << 7;
    // back puts in the module last taken out (serial 7 here), and only into an empty fixture.
    QTest::newRow("back as it was") << QStringList{"out", "in serial=7", "out", "back"}
                                    << QStringList{"ok out serial=345 firmware=01.28", "ok in serial=7 firmware=01.28",
                                                   "ok out serial=7 firmware=01.28", "ok back serial=7 firmware=01.28"}
                                    << 7;
    QTest::newRow("back without out") << QStringList{"back"}
                                      << QStringList{"error back: a module is in the fixture (out first)"} << 345;
    // A blank command gives an empty answer, which the test drops, so only the unknown command's
    // answer is listed.
    QTest::newRow("blank and unknown") << QStringList{"", "flash"} << QStringList{"error unknown command 'flash' (out, in, back)"}
                                       << 345;
}

void TestSim::fixture_takesModulesOutAndPutsThemIn()
{
    QFETCH(QStringList, commands);
    // The pipe only gives FixtureControl a readable descriptor; the commands here go through
    // execute directly.
    int pipe[2];
    QVERIFY(::pipe(pipe) == 0);
    QStringList answers;
    {
        // Scoped so the control is destroyed before either end of the pipe is closed.
        FixtureControl fixture(*m_sim, SimModule{}, pipe[0], stdout);
        for (const QString &command : commands) {
            const QString answer = fixture.execute(command);
            if (!answer.isEmpty())
                answers << answer;
        }
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
    QTEST(answers, "answers");
    QFETCH(int, serial);
    // A non-negative serial means a module stays in the fixture, and its serial word must match.
    QCOMPARE(m_sim->isModulePresent(), serial >= 0);
    if (serial < 0) {
        // An empty fixture reads what comes and answers nothing.
        QCOMPARE(m_line->exchange(request('!', QByteArray("\0\0\0\x80", 4)), 390, 300), QByteArray());
        return;
    }
    QCOMPARE(int(m_sim->module().image()[Word::Serial]), serial);
    // One in its bootloader does not answer a read.
    const QByteArray reply = m_line->exchange(request('!', QByteArray("\0\0\0\x80", 4)), 390, 1500);
    QCOMPARE(reply.startsWith("\xff\x22") && reply.size() == 390, !commands.contains("in serial=7 incomplete"));
}

void TestSim::faultModes_shapeTheAnswer_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("answer"); // to the RSSI request, module RSSI 40
    // The undisturbed answer is ff 61 00 28 fe 77, where 0x28 is RSSI 40. Each fault changes one
    // part of it: the start byte, the last byte, a cut to three bytes, two a5 bytes appended, or
    // command byte 0x51 instead of 0x61 along with a different last byte.
    QTest::newRow("none") << "none" << QByteArray("ff610028fe77");
    QTest::newRow("wrong start") << "wrong-start" << QByteArray("fe610028fe77");
    QTest::newRow("bad checksum") << "bad-checksum" << QByteArray("ff610028fe2d");
    QTest::newRow("truncated") << "truncated" << QByteArray("ff6100");
    QTest::newRow("trailing") << "trailing:2" << QByteArray("ff610028fe77a5a5");
    QTest::newRow("other command") << "other-command:51" << QByteArray("ff510028fe87");
}

void TestSim::faultModes_shapeTheAnswer()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, answer);
    m_sim->setFault('a', *SimFault::parse(fault), 1);
    // Waits for one byte only, since a faulty answer may be shorter than six. sentCount and
    // collect then wait for the rest.
    m_line->exchange(request('a'), 1);
    // sentCount counts bytes, which is half the length of the hex string.
    QTRY_COMPARE(m_sim->sentCount(), qint64(answer.size() / 2));
    QTRY_COMPARE(m_line->collect().toHex(), answer);
    // Only once: the next answer is right again.
    QCOMPARE(m_line->exchange(request('a'), 6).toHex(), QByteArray("ff610028fe77"));
}

void TestSim::pacingAndDelay_takeTheirTime_data()
{
    QTest::addColumn<bool>("paced");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("minimumMs");
    // 58 bytes in and 390 out at 3840 bytes/s.
    QTest::newRow("paced read") << true << "none" << 110;
    // Unpaced, only the 300 ms delay fault makes the read slow.
    QTest::newRow("delayed read") << false << "delay:300" << 300;
}

void TestSim::pacingAndDelay_takeTheirTime()
{
    QFETCH(bool, paced);
    QFETCH(QString, fault);
    QFETCH(int, minimumMs);
    m_sim->setPaced(paced);
    m_sim->setFaultForAll(*SimFault::parse(fault));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_line->exchange(request('!', "\0\0\0\x80"), 390).size(), 390);
    QVERIFY2(clock.elapsed() >= minimumMs, qPrintable(QString::number(clock.elapsed())));
    // The upper bound fails a read that took a second or more beyond the expected time.
    QVERIFY(clock.elapsed() < minimumMs + 1000);
}

void TestSim::vanish_closesTheLineAfterHalfTheAnswer()
{
    // vanish cuts the read answer midway: 195 of its 390 bytes arrive, then the simulator closes
    // its device and reports vanished.
    m_sim->setFault('!', *SimFault::parse(u"vanish"));
    QSignalSpy vanished(m_sim.get(), &ModuleSimulator::vanished);
    QSignalSpy errors(&m_line->port, &QSerialPort::errorOccurred);
    QCOMPARE(m_line->exchange(request('!', "\0\0\0\x80"), 195).size(), 195);
    QTRY_COMPARE(vanished.count(), 1);
    QVERIFY(!m_sim->isOpen());
    // The port learns of the lost device only through its error signal, which may come after the
    // bytes arrive, hence QTRY.
    QTRY_VERIFY(!errors.isEmpty() && errors.last().first().value<QSerialPort::SerialPortError>() != QSerialPort::NoError);
}

void TestSim::program_printsPathServesOptionsAndStopsOnTerm()
{
    QTemporaryFile config;
    QVERIFY(config.open());
    // A config file of 256 word lines between >>DATA and <<DATA, each ended by CR LF, all 0 except
    // word 1 = 4242.
    QByteArray text = ">>DATA\r\n";
    for (int w = 0; w < 256; ++w)
        text += QByteArray::number(w == 1 ? 4242 : 0) + "\r\n";
    config.write(text + "<<DATA\r\n");
    config.close();

    QProcess program;
    program.start(QStringLiteral(VELKA_SIM_PATH), {QStringLiteral("--rssi"), QStringLiteral("91"), QStringLiteral("--firmware"),
                                                   QStringLiteral("02.05"), QStringLiteral("--config"), config.fileName()});
    QVERIFY(program.waitForStarted(5000));
    // The program prints its device path as its first line on stdout.
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 5000);
    const QString device = QString::fromLocal8Bit(program.readLine()).trimmed();
    QVERIFY2(device.startsWith(QLatin1String("/dev/")), qPrintable(device));

    Line line;
    QVERIFY(line.open(device));
    // --rssi 91 appears as byte 3 of the RSSI answer: 91 = 0x5b.
    QCOMPARE(line.exchange(request('a'), 6).mid(3, 1).toHex(), QByteArray("5b"));
    const QByteArray reply = line.exchange(request('!', "\0\0\0\x80"), 390);
    // Byte 4 is word 0, one byte since it is even. Bytes 5 and 6 are word 1, high byte first: 4242
    // = 0x1092.
    QCOMPARE(reply.mid(4, 3).toHex(), QByteArray("001092")); // word 1 = 4242
    // The BOOT answer carries the firmware version in bytes 2 and 3: 02.05 gives 02 05.
    QCOMPARE(line.exchange(request('w', "BOOT"), 6).mid(2, 2).toHex(), QByteArray("0205"));

    // terminate sends SIGTERM; the program must then end normally with code 0.
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

namespace {
// Runs velka-sim to completion; its exit code, or -1 when it did not end by itself.
int runSimProgram(const QStringList &arguments)
{
    QProcess program;
    program.start(QStringLiteral(VELKA_SIM_PATH), arguments);
    // A crash also gives -1, since the exit status is then CrashExit; this keeps it apart from the
    // refusal code 2.
    if (!program.waitForFinished(10000) || program.exitStatus() != QProcess::NormalExit)
        return -1;
    return program.exitCode();
}
} // namespace

void TestSim::program_writesDemoFirmwareFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("rows");
    // Without options the demo firmware is version 1.30 with 20 rows. 161 rows is the most
    // accepted, as 162 is refused below.
    QTest::newRow("defaults") << QStringList{} << "1.30" << 20;
    QTest::newRow("one row") << QStringList{"--firmware-rows", "1", "--firmware-version", "2.07"} << "2.07" << 1;
    QTest::newRow("full image") << QStringList{"--firmware-version", "12.345", "--firmware-rows", "161"} << "12.345"
                                << 161;
}

void TestSim::program_writesDemoFirmwareFile()
{
    QFETCH(QStringList, options);
    QFETCH(QString, version);
    QFETCH(int, rows);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("demo.qvx"));
    QCOMPARE(runSimProgram(QStringList{QStringLiteral("--write-firmware"), path} + options), 0);

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    SilentFirmwareReport report;
    FirmwareFile file;
    QCOMPARE(file.parse(FirmwareFile::decode(written.readAll()), report), FirmwareFile::Outcome::Usable);
    QCOMPARE(file.versionText(), version);
    // Major and minor are the parts before and after the point: 12.345 gives 12 and 345.
    QCOMPARE(file.fileVersionMajor(), version.section(QLatin1Char('.'), 0, 0).toInt());
    QCOMPARE(file.fileVersionMinor(), version.section(QLatin1Char('.'), 1).toInt());
    QCOMPARE(file.startAddress(), quint16(0));
    // Each row holds 64 instructions of two image entries each, so 20 rows give 2560 addresses.
    QCOMPARE(int(file.addressCount()), rows * 128);
    // The reset vector at address 0: goto 0x0200.
    QCOMPARE(file.progImage()[0], quint16(0x04));
    QCOMPARE(file.progImage()[1], quint16(0x0200));
    RowTable table;
    QVERIFY(table.build(file, report));
    QCOMPARE(table.rowCount(), rows);
    // Every row of the demo file is also a row to write.
    QCOMPARE(table.rowsToWrite(), rows);
    // Not the code the simulated module starts with, or the update would change nothing.
    const std::vector<quint32> old = ModuleBootloader::oldFirmware();
    int differing = 0;
    // Each instruction is two 16-bit image entries joined high word first and compared with the
    // simulated module's old firmware; more than half must differ.
    for (int i = 0; i < rows * 64; ++i)
        differing += (quint32(file.progImage()[2 * i]) << 16 | file.progImage()[2 * i + 1]) != old[size_t(i)];
    QVERIFY2(differing > rows * 32, qPrintable(QString::number(differing)));
}

void TestSim::program_refusesDemoFirmwareItCannotWrite_data()
{
    QTest::addColumn<QStringList>("options");
    // Each refusal must end with exit code 2 and leave no file behind.
    QTest::newRow("no rows") << QStringList{"--firmware-rows", "0"};
    QTest::newRow("more rows than the module takes") << QStringList{"--firmware-rows", "162"};
    QTest::newRow("version without a point") << QStringList{"--firmware-version", "130"};
    QTest::newRow("version no number") << QStringList{"--firmware-version", "1.3x"};
}

void TestSim::program_refusesDemoFirmwareItCannotWrite()
{
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("demo.qvx"));
    QCOMPARE(runSimProgram(QStringList{QStringLiteral("--write-firmware"), path} + options), 2);
    QVERIFY(!QFile::exists(path));
}

void TestSim::program_refusesConfigItCannotRead_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("reason");
    // Each message names the path it refers to.
    QTest::newRow("device") << "/dev/zero" << "keine gewöhnliche Datei: /dev/zero";
    QTest::newRow("folder") << "/" << "keine gewöhnliche Datei: /";
    QTest::newRow("missing") << "/nonexistent/plant.VMC" << "Datei nicht gefunden: /nonexistent/plant.VMC";
}

void TestSim::program_refusesConfigItCannotRead()
{
    QFETCH(QString, config);
    QFETCH(QString, reason);
    QProcess program;
    program.start(QStringLiteral(VELKA_SIM_PATH), {QStringLiteral("--config"), config});
    // A device read whole would never end: the refusal comes at once.
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 2);
    // Nothing on stdout means no device path was printed.
    QCOMPARE(program.readAllStandardOutput(), QByteArray()); // no line was opened
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), QStringLiteral("velka-sim: --config: ") + reason + '\n');
}

void TestSim::program_usbSerial_printsPathThenAdapterPair()
{
    QProcess program;
    const QString device = startSimulatorProcess(program, QStringLiteral(VELKA_SIM_PATH),
                                                 {QStringLiteral("--usb-serial"), QStringLiteral("QVK00042")});
    QVERIFY2(device.startsWith(QLatin1String("/dev/")), qPrintable(device));
    QByteArray errors;
    // stderr is gathered until a whole line has arrived, since it may come in pieces.
    QTRY_VERIFY_WITH_TIMEOUT((errors += program.readAllStandardError()).endsWith('\n'), 5000);
    // The line reads VELKA_USB_ADAPTERS=serial=device, pairing the given serial with the device
    // path.
    QCOMPARE(errors, "VELKA_USB_ADAPTERS=QVK00042=" + device.toLocal8Bit() + '\n');

    // Only the announcement differs: the module answers on that line as always.
    Line line;
    QVERIFY(line.open(device));
    QCOMPARE(line.exchange(request('a'), 6).toHex(), QByteArray("ff610028fe77"));

    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitCode(), 0);
    // Nothing further appears on stderr, even at termination.
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

void TestSim::program_usbSerial_refusesWhatTheListCannotHold_data()
{
    QTest::addColumn<QString>("serial");
    // Values refused: empty, or containing a comma, an equals sign or a space.
    QTest::newRow("empty") << "";
    QTest::newRow("comma") << "QVK1,QVK2";
    QTest::newRow("equals sign") << "QVK1=2";
    QTest::newRow("space") << "QVK 1";
}

void TestSim::program_usbSerial_refusesWhatTheListCannotHold()
{
    QFETCH(QString, serial);
    QProcess program;
    program.start(QStringLiteral(VELKA_SIM_PATH), {QStringLiteral("--usb-serial"), serial});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardOutput(), QByteArray()); // no device path: nothing was opened
    // Only the start of the message, which names the option, is compared.
    QVERIFY(program.readAllStandardError().startsWith("velka-sim: --usb-serial"));
}

// A core application without a display gives the event loop that QTRY, QProcess and the serial
// port rely on.
QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
