/*
 * Tests the configuration-file and plan-file formats. Each is built from an in-memory image or
 * plan, encoded to CRLF bytes, decoded back to lines and read again. Table-driven rows pin down
 * which lines the readers accept or refuse, and for plans the line number and reason text of each
 * refusal. A fixed numbered image gives every word a known value, so single words can be checked
 * after reading. Fuzz corpora are run through the ConfigFileChecks and PlanFileChecks helpers, and
 * seed files whose names start with ok_ or bad_ must come out as named.
 */
#include "ConfigFileChecks.h"
#include "PlanFileChecks.h"
#include "core/config/ConfigImage.h"
#include "core/files/ConfigFile.h"
#include "core/plan/PlanFile.h"
#include "core/plan/PlanTexts.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

class TestFiles : public QObject
{
    Q_OBJECT
private slots:
    void saved_has264LinesEndingCrLfWithVersion();
    void saveThenRead_restoresRandomImages();
    void read_data();
    void read();
    void fuzzCorpus_holdsTogetherAndSeedsAsNamed_data();
    void fuzzCorpus_holdsTogetherAndSeedsAsNamed();
    void planSaveThenRead_restoresRandomPlans();
    void planRead_data();
    void planRead();
    void planFuzzCorpus_holdsTogetherAndSeedsAsNamed_data();
    void planFuzzCorpus_holdsTogetherAndSeedsAsNamed();
};

namespace {
// Word i holds i * 257, so word 0 is 0 and word 255 is 255 * 257 = 65535. Several tests expect
// 65535 at the last data position and in word 255 after reading.
ConfigWords numbered()
{
    ConfigWords image;
    for (int i = 0; i < ImageWords; ++i)
        image[i] = quint16(i * 257);
    return image;
}

// One decimal number per word and no markers around them. The "bare numbers" row shows the reader
// takes this form as it is.
QStringList dataLines(const ConfigWords &image)
{
    QStringList lines;
    for (quint16 word : image)
        lines << QString::number(word);
    return lines;
}
} // namespace

void TestFiles::saved_has264LinesEndingCrLfWithVersion()
{
    // The expectations describe 264 lines: >>DATA at index 0, the 256 values at indices 1 to 256,
    // <<DATA at 257, then six more lines ending in <<COMMENT.
    const QByteArray bytes = ConfigFile::encode(ConfigFile::build(numbered()));
    QCOMPARE(bytes.count("\r\n"), 264);
    QVERIFY(bytes.endsWith("<<COMMENT\r\n"));
    // Equal counts of CRLF pairs, line feeds and carriage returns prove that every line ends in
    // CRLF and that no lone CR or LF occurs anywhere else.
    QCOMPARE(bytes.count('\n'), 264); // no bare line feeds
    QCOMPARE(bytes.count('\r'), 264);
    // Splitting on LF leaves each CR on its piece, hence the trailing \r in the expected lines,
    // and leaves an empty last piece after the final CRLF.
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines[0], QByteArray(">>DATA\r"));
    // Index 1 + 255 is the 256th value, word 255 of numbered(): 65535.
    QCOMPARE(lines[1 + 255], QByteArray("65535\r"));
    QCOMPARE(lines[257], QByteArray("<<DATA\r"));
    QCOMPARE(lines[259], QByteArray("1.30\r"));
    QVERIFY(lines[262].endsWith(" 03/2013\r"));
    QCOMPARE(lines[263], QByteArray("<<COMMENT\r"));
}

void TestFiles::saveThenRead_restoresRandomImages()
{
    // A fixed seed makes the 300 random images the same on every run, so a failing round can be
    // repeated.
    QRandomGenerator random(20261209);
    for (int round = 0; round < 300; ++round) {
        ConfigWords image;
        for (quint16 &word : image)
            word = quint16(random.bounded(65536));
        // The full chain build, encode, decode, read. A loss at any stage shows up as an empty
        // optional or a changed word.
        const auto back = ConfigFile::read(ConfigFile::decode(ConfigFile::encode(ConfigFile::build(image))));
        QVERIFY(back);
        QCOMPARE(*back, image);
    }
}

void TestFiles::read_data()
{
    QTest::addColumn<QStringList>("lines");
    // Whether ConfigFile::read returns an image. word0 is checked only for rows that are taken.
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("word0");

    const QStringList plain = dataLines(numbered());
    QTest::newRow("bare numbers") << plain << true << 0;
    // The reader starts over at each >>DATA, so the short section holding 1 and 2 is dropped and
    // word 0 comes from the later full section.
    QTest::newRow("last data marker wins")
        << (QStringList{">>DATA", "1", "2"} + QStringList{">>DATA"} + plain + QStringList{"<<DATA"})
        << true << 0;
    // A line ">>DATA " with a trailing blank is not taken as a marker. The 256 bare numbers before
    // it still make the image, with 77 in word 0.
    QTest::newRow("marker with blank is no marker")
        << (QStringList{"77"} + plain.mid(1) + QStringList{">>DATA "}) << true << 77;
    // Only 255 values follow the marker and the row is refused, so an image needs all 256 values.
    QTest::newRow("255 values") << (QStringList{">>DATA"} + plain.mid(1)) << false << 0;
    // Puts a >>DATA marker in front of the numbered lines and replaces word 0's text, so each row
    // below varies only the first value.
    auto with = [&](const QString &first) {
        QStringList lines = plain;
        lines[0] = first;
        return QStringList{">>DATA"} + lines;
    };
    // A leading blank is accepted, but a trailing blank on the next row is refused.
    QTest::newRow("leading blank") << with(" 12") << true << 12;
    QTest::newRow("trailing blank") << with("12 ") << false << 0;
    // Both the $ and the 0x prefix are read as hexadecimal: $FF gives 255 and 0x10 gives 16.
    QTest::newRow("dollar hex") << with("$FF") << true << 255;
    QTest::newRow("0x hex") << with("0x10") << true << 16;
    // These rows show a signed 32-bit parse that keeps the low 16 bits. -1 gives 65535, 70000
    // gives 70000 - 65536 = 4464, 2147483647 keeps sixteen one bits, -2147483648 keeps none, and
    // 2147483648, one past the range, is refused.
    QTest::newRow("minus one") << with("-1") << true << 65535;
    QTest::newRow("above 16 bits") << with("70000") << true << 4464;
    QTest::newRow("largest 32-bit") << with("2147483647") << true << 65535;
    QTest::newRow("smallest 32-bit") << with("-2147483648") << true << 0;
    QTest::newRow("beyond 32 bits") << with("2147483648") << false << 0;
    QTest::newRow("empty line") << with("") << false << 0;
    QTest::newRow("decimal point") << with("1.5") << false << 0;
}

void TestFiles::read()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, taken);
    const auto image = ConfigFile::read(lines);
    QCOMPARE(bool(image), taken);
    if (taken) {
        // QTEST compares against the row's word0 column. Word 255 is 65535 in every accepted row
        // because all of them end with numbered()'s last value.
        QTEST(int((*image)[0]), "word0");
        QCOMPARE(int((*image)[255]), 65535);
    }
}

void TestFiles::fuzzCorpus_holdsTogetherAndSeedsAsNamed_data()
{
    QTest::addColumn<QString>("path");
    // VELKA_CONFIG_CORPUS names the folder of fuzz inputs; each file becomes one row named after
    // the file.
    const QDir corpus(QStringLiteral(VELKA_CONFIG_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files);
    // Requiring at least ten files makes an empty or wrong folder fail here instead of leaving a
    // table with no rows.
    QVERIFY(names.size() >= 10);
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

void TestFiles::fuzzCorpus_holdsTogetherAndSeedsAsNamed()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    std::optional<ConfigWords> image;
    // The helper returns null when the bytes passed its checks and sets image when the reader
    // accepted them. A returned text fails the row and is printed with it.
    const char *fault = configFileFault(file.readAll(), image);
    QVERIFY2(!fault, fault);
    // Seeds name their outcome; inputs the fuzzer found only have to hold together.
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(u"ok_") || name.startsWith(u"bad_"))
        QCOMPARE(bool(image), name.startsWith(u"ok_"));
    // Accepted seeds with defaults in their path must carry the default value of word 35, and in
    // word 255 the value imageChecksum computes over the same image.
    if (image && path.contains("defaults")) {
        ConfigWords defaults;
        setDefaultWords(defaults);
        QCOMPARE(int((*image)[35]), int(defaults[35]));
        QCOMPARE(int((*image)[255]), int(imageChecksum(*image)));
    }
    // Only accepted images are checked. Seeds with number_syntax in their path must read as 12,
    // 255, 65535 and 4464 in words 0 to 3.
    if (image && path.contains("number_syntax")) {
        QCOMPARE(int((*image)[0]), 12);
        QCOMPARE(int((*image)[1]), 255);
        QCOMPARE(int((*image)[2]), 65535);
        QCOMPARE(int((*image)[3]), 4464);
    }
    // A seed with a second data section must take word 70 from the later section, matching the
    // "last data marker wins" row.
    if (image && path.contains("second_data_section"))
        QCOMPARE(int((*image)[70]), 300);
}

namespace {
// The numbered image with its role written in by setRole, so the plan reader finds the role it
// expects under that station's name.
ConfigWords stationImage(int role)
{
    ConfigWords image = numbered();
    setRole(image, role);
    return image;
}

// A station section: the start marker with the role's name (role 0 gives >>STATION=Master in the
// rows below), the 264 built configuration lines, then the end marker. That makes 266 lines.
QStringList stationLines(int role, const ConfigWords &image)
{
    return QStringList{PlanFile::StationStart + roleName(role)} + ConfigFile::build(image) + QStringList{PlanFile::StationEnd};
}

const QStringList PlanHead{">>ANLAGE", "FORMAT=1", "NAME=Halle", "<<ANLAGE"};
} // namespace

void TestFiles::planSaveThenRead_restoresRandomPlans()
{
    QRandomGenerator random(27);
    for (int round = 0; round < 50; ++round) {
        InstallationPlan plan;
        // Odd rounds get a name and even rounds none. Rounds not divisible by 3 get a comment with
        // an empty line and non-ASCII characters, so line splitting and encoding inside the
        // comment are exercised.
        plan.name = round % 2 ? QStringLiteral("Förderband Süd %1").arg(round) : QString();
        plan.comment = round % 3 ? QStringLiteral("Zeile 1\n\nZeile 3: µ, ß") : QString();
        for (int role = 0; role < RoleCount; ++role) {
            // Each role is dropped with even odds. The last role is kept whenever the plan is
            // still empty, so every plan has at least one station, which the reader requires (see
            // the "no station" row).
            if (random.bounded(2) == 0 && !(role == RoleCount - 1 && plan.count() == 0))
                continue;
            ConfigWords image;
            for (quint16 &word : image)
                word = quint16(random.bounded(65536));
            // The image's own role must match its slot, or the reader refuses it as another role's
            // image.
            setRole(image, role);
            plan.stations[size_t(role)] = image;
        }
        // reasonText() is shown on failure, so the message names why and where the reader stopped.
        const PlanFile::ReadResult back = PlanFile::read(PlanFile::decode(PlanFile::encode(PlanFile::build(plan))));
        QVERIFY2(back.plan, qPrintable(back.reasonText()));
        QCOMPARE(*back.plan, plan);
    }
    // Written by an editor that knows no UTF-8, the name still reads.
    const QByteArray latin1 = PlanFile::encode(PlanFile::build(InstallationPlan{QStringLiteral("Süd"), {}, {stationImage(0)}}))
                                  .replace("S\xC3\xBC", "S\xFC");
    // The two UTF-8 bytes of ü were replaced by the single Latin-1 byte, which is not valid UTF-8;
    // decode must still produce the name Süd.
    QCOMPARE(PlanFile::read(PlanFile::decode(latin1)).plan->name, QStringLiteral("Süd"));
}

void TestFiles::planRead_data()
{
    QTest::addColumn<QStringList>("lines");
    // Together with the reason column, this lets each row pin both the message and where the
    // reader stopped.
    QTest::addColumn<int>("line");      // where the reader stopped; 0: the file as a whole
    QTest::addColumn<QString>("reason"); // empty: taken

    const QStringList master = stationLines(0, stationImage(0));
    const QStringList slave1 = stationLines(1, stationImage(1));
    QTest::newRow("head and two stations") << PlanHead + master + slave1 << 0 << "";
    // An empty line and a blank-only line between sections are skipped without a reason.
    QTest::newRow("empty lines between stations") << PlanHead + QStringList{""} + master + QStringList{"", " "} + slave1
                                                  << 0 << "";
    QTest::newRow("a configuration file") << ConfigFile::build(stationImage(0)) << 1 << PlanTexts::NoPlanStart;
    QTest::newRow("empty file") << QStringList{} << 0 << PlanTexts::NoPlanStart;
    QTest::newRow("head never ends") << QStringList{">>ANLAGE", "FORMAT=1"} + master.mid(0, 1) << 3
                                     << PlanTexts::UnknownEntry.arg(">>STATION=Master");
    QTest::newRow("no format") << QStringList{">>ANLAGE", "NAME=x", "<<ANLAGE"} + master << 3 << PlanTexts::NoFormat;
    QTest::newRow("a newer format") << QStringList{">>ANLAGE", "FORMAT=2", "<<ANLAGE"} + master << 2
                                    << PlanTexts::NewerFormat.arg(2).arg(1);
    QTest::newRow("format in words") << QStringList{">>ANLAGE", "FORMAT=eins", "<<ANLAGE"} + master << 2
                                     << PlanTexts::BadFormat.arg("eins");
    QTest::newRow("format twice") << QStringList{">>ANLAGE", "FORMAT=1", "FORMAT=1", "<<ANLAGE"} + master << 3
                                  << PlanTexts::EntryTwice.arg("FORMAT");
    // Keys are compared exactly: NAMe is not NAME.
    QTest::newRow("an entry it does not know") << QStringList{">>ANLAGE", "FORMAT=1", "NAMe=x", "<<ANLAGE"} + master << 3
                                               << PlanTexts::UnknownEntry.arg("NAMe=x");
    QTest::newRow("name of 200 characters") << QStringList{">>ANLAGE", "FORMAT=1", "NAME=" + QString(200, 'x'), "<<ANLAGE"} + master
                                            << 0 << "";
    QTest::newRow("name of 201 characters") << QStringList{">>ANLAGE", "FORMAT=1", "NAME=" + QString(201, 'x'), "<<ANLAGE"} + master
                                            << 3 << PlanTexts::NameTooLong.arg(200);
    QTest::newRow("no station") << PlanHead << 0 << PlanTexts::NoStation;
    // master.mid(1) drops Master's start line, so its image follows a start line naming a role the
    // reader does not know.
    QTest::newRow("a station it does not know") << PlanHead + QStringList{">>STATION=Slave5"} + master.mid(1) << 5
                                                << PlanTexts::UnknownStation.arg("Slave5");
    QTest::newRow("a station twice") << PlanHead + master + master << 5 + int(master.size())
                                     << PlanTexts::StationTwice.arg("Master").arg(5);
    QTest::newRow("a station without its end, another follows") << PlanHead + master.mid(0, master.size() - 1) + slave1
                                                                  << 5 << PlanTexts::StationOpen.arg("Master");
    QTest::newRow("a station without its end at the end") << PlanHead + master.mid(0, master.size() - 1) << 5
                                                           << PlanTexts::StationOpen.arg("Master");
    QTest::newRow("a station without >>DATA") << PlanHead + QStringList{master[0]} + master.mid(2) << 6
                                              << PlanTexts::StationNoData.arg("Master");
    // Removing index 2 drops word 0. Of the remaining 265 lines, the first 258 keep the start
    // line, >>DATA, 255 values and <<DATA. Then the end marker is added back.
    QStringList short255 = master;
    short255.removeAt(2); // word 0: 255 values follow
    short255 = short255.mid(0, 258);
    short255 << PlanFile::StationEnd;
    QTest::newRow("a station of 255 values") << PlanHead + short255 << 5 << PlanTexts::StationBadData.arg("Master");
    QStringList badValue = master;
    // Index 2 holds word 0, so index 32 is word 30. The trailing blank makes the value refused, as
    // in read_data.
    badValue[2 + 30] = "3 ";
    QTest::newRow("a value that does not convert") << PlanHead + badValue << 5 << PlanTexts::StationBadData.arg("Master");
    // Master's start line is followed by Slave1's image, whose own role word names Slave1.
    QTest::newRow("a slave's image under the master's name")
        << PlanHead + QStringList{master[0]} + slave1.mid(1) << 5 << PlanTexts::StationOtherRole.arg("Master", "Slave1");
    ConfigWords noRole = stationImage(1);
    // A zero in the station word is the case this row expects to be refused as an image with no
    // role.
    noRole[Word::Station] = 0;
    QTest::newRow("an image without a role") << PlanHead + stationLines(1, noRole) << 5 << PlanTexts::StationNoRole.arg("Slave1");
    // The stray line sits at 5 + 266 = 271, right after Master's end marker, and is the line
    // reported.
    QTest::newRow("a stray line between stations") << PlanHead + master + QStringList{"Slave1"} + slave1
                                                   << 5 + int(master.size()) << PlanTexts::UnexpectedLine.arg("Slave1");
}

void TestFiles::planRead()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, reason);
    const PlanFile::ReadResult result = PlanFile::read(lines);
    QCOMPARE(result.reason, reason);
    // A plan comes back exactly when the reason is empty, so a refusal never carries a half-read
    // plan.
    QCOMPARE(bool(result.plan), reason.isEmpty());
    QTEST(result.line, "line");
    // Every accepted row has Master's section first, built from stationImage(0), so station 0 must
    // read back as that image.
    if (result.plan)
        QCOMPARE(result.plan->station(0), stationImage(0));
}

void TestFiles::planFuzzCorpus_holdsTogetherAndSeedsAsNamed_data()
{
    QTest::addColumn<QString>("path");
    // VELKA_PLAN_CORPUS names the plan fuzz folder. The minimum of five on the next line keeps an
    // empty folder from passing with no rows.
    const QDir corpus(QStringLiteral(VELKA_PLAN_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files);
    QVERIFY(names.size() >= 5);
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

void TestFiles::planFuzzCorpus_holdsTogetherAndSeedsAsNamed()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    std::optional<InstallationPlan> plan;
    // Same contract as configFileFault: null when the checks passed, with plan set only when the
    // reader accepted the bytes.
    const char *fault = planFileFault(file.readAll(), plan);
    QVERIFY2(!fault, fault);
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(u"ok_") || name.startsWith(u"bad_"))
        QCOMPARE(bool(plan), name.startsWith(u"ok_"));
    // Accepted corpus files with name in their file name must carry this exact non-ASCII plan
    // name.
    if (plan && name.contains(u"name"))
        QCOMPARE(plan->name, QStringLiteral("Halle 3, Förderband"));
}

// No application object is created; none of these tests needs an event loop.
QTEST_APPLESS_MAIN(TestFiles)
#include "tst_files.moc"
