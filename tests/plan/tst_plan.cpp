// The checks across the stations of an installation plan, as one table of plans, changes and
// the findings expected; where a shared setting goes when one station changes it; which station
// a module is; and the example plan shipped with the sources.
#include "core/files/ConfigFile.h"
#include "core/plan/ModuleInPlan.h"
#include "core/plan/PlanChecks.h"
#include "core/plan/PlanDocument.h"
#include "core/plan/PlanFile.h"
#include "core/workflow/ConfigDocument.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds one station's default configuration: default words, then the default output assignment
// written into those words. This is why an unedited plan gives no finding, as the first table row
// expects.
ConfigWords defaultImage()
{
    ConfigWords image{};
    setDefaultWords(image);
    DigTable outputs{};
    setDefaultAssignment(outputs);
    writeOutputWords(outputs, image);
    return image;
}

// The default configuration of each station in `roles`, with 8 I/O and the radio addresses of
// exactly those stations (slave n at n + 1).
InstallationPlan planOf(const QList<int> &roles)
{
    InstallationPlan plan;
    for (int role : roles) {
        ConfigWords image = defaultImage();
        setRole(image, role);
        image[Word::ExtensionGroups] = 1;
        // Each station carries the address of every slave: slave + 1 when that slave is in
        // `roles`, otherwise 0. For roles {0, 1}, Slave1 gets 2 and every other slave gets 0. The
        // checks expect 0 for an absent slave and a non-zero address for a present one.
        for (int slave = 1; slave < RoleCount; ++slave)
            image[size_t(addressWord(slave))] = roles.contains(slave) ? quint16(slave + 1) : 0;
        // Stored by role, so a role listed twice is built twice into the same slot.
        plan.stations[size_t(role)] = writableImage(image);
    }
    return plan;
}

// "Slave1 34=18", "* 42=0" (every station), "Master 41|=2".
void applyEdit(InstallationPlan &plan, const QString &edit)
{
    // The first part names a station, or * for all of them. The second part is word=value or
    // word|=value. With "Master 41|=2", bit value 2 is ORed into word 41 of the master. With
    // "Slave1 34=18", word 34 of Slave1 becomes 18.
    const QStringList parts = edit.split(QLatin1Char(' '));
    // The |= test comes first because splitting on = alone would leave a trailing | in the word
    // number, and toInt would then return 0.
    const bool orBits = parts[1].contains(QLatin1String("|="));
    const QStringList assignment = parts[1].split(orBits ? QStringLiteral("|=") : QStringLiteral("="));
    const int word = assignment[0].toInt();
    const quint16 value = quint16(assignment[1].toInt());
    // Only roles already in the plan are visited, so an edit naming a station the plan lacks
    // changes nothing.
    for (int role : plan.roles()) {
        if (parts[0] != QLatin1String("*") && roleNamed(parts[0]) != role)
            continue;
        // A reference, so the edit lands in the plan's own image.
        quint16 &target = plan.station(role)[size_t(word)];
        target = orBits ? quint16(target | value) : value;
    }
}

// Renders each finding as "weight station word | text", the same shape as the table's expected
// strings, so a mismatch in QCOMPARE reads as a text difference.
QStringList findingLines(const QList<PlanFinding> &findings)
{
    QStringList lines;
    for (const PlanFinding &f : findings)
        lines << QStringLiteral("%1 %2 %3 | %4").arg(weightText(f.weight), findingStation(f.role)).arg(f.word).arg(f.text);
    return lines;
}

// Template for the clause that ends findings about a station outside the plan; %1 takes the
// station name.
const QString Absent = QStringLiteral("%1 gehört nicht zur Anlage");

} // namespace

class TestPlan : public QObject
{
    Q_OBJECT
private slots:
    void checkPlan_findsWhatTheStationsDisagreeOn_data();
    void checkPlan_findsWhatTheStationsDisagreeOn();
    void sharedSetting_editedInOneStationReachesEveryStation();
    void placeModule_namesTheStationOrTheOtherSystem_data();
    void placeModule_namesTheStationOrTheOtherSystem();
    void examplePlan_readsAndHasNoError();
};

// Each row gives the roles that form the plan, the edits applied in order, and the finding lines
// expected, in the order checkPlan reports them.
void TestPlan::checkPlan_findsWhatTheStationsDisagreeOn_data()
{
    QTest::addColumn<QList<int>>("roles");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("findings");
    const QList<int> two{0, 1};

    QTest::newRow("two stations of 8 I/O, default outputs") << two << QStringList{} << QStringList{};
    // Word 100 set to 4 on the master gives it 32 I/O, so its outputs from out21 on are checked.
    // The groups starting at out21, out31 and out41 point at Slave2, Slave3 and Slave4, none of
    // which is in a two-station plan. The words step by 16 (126, 142, 158), one finding per group
    // of eight outputs.
    QTest::newRow("32 I/O: the groups of slaves not in the plan")
        << two << QStringList{"Master 100=4"}
        << QStringList{"Fehler Master 126 | Master: out21= bis out28= zeigen Eingänge von Slave2, " + Absent.arg("Slave2"),
                       "Fehler Master 142 | Master: out31= bis out38= zeigen Eingänge von Slave3, " + Absent.arg("Slave3"),
                       "Fehler Master 158 | Master: out41= bis out48= zeigen Eingänge von Slave4, " + Absent.arg("Slave4")};
    // System ID and channel must match the plan, so a slave's own differing value is an error; the
    // plan's value is shown in parentheses.
    QTest::newRow("system ID of a slave")
        << two << QStringList{"Slave1 34=18"}
        << QStringList{"Fehler Slave1 34 | Slave1: System-ID 18 weicht von der Anlage ab (1)"};
    QTest::newRow("channel of a slave") << two << QStringList{"Slave1 30=5"}
                                        << QStringList{"Fehler Slave1 30 | Slave1: Frequenzkanal 5 weicht von der Anlage ab (3)"};
    // Cycle and timeout differences are only notes (Hinweis), not errors. These words count
    // hundredths of a second: 300 prints as 3,000 s and 1500 as 15,000 s.
    QTest::newRow("radio cycle: a note") << two << QStringList{"Slave1 33=300"}
                                         << QStringList{"Hinweis Slave1 33 | Slave1: Sendezyklus 3,000 s weicht von der Anlage ab (2,500 s)"};
    QTest::newRow("radio timeout: a note") << two << QStringList{"Slave1 35=1500"}
                                           << QStringList{"Hinweis Slave1 35 | Slave1: Funk-TimeOut 15,000 s weicht von der Anlage ab (12,000 s)"};
    // Slave1's address in word 42 is 2 (1 + 1). Changing only Slave1's own copy to 7 makes it
    // disagree with the plan.
    QTest::newRow("a slave's own address differs")
        << two << QStringList{"Slave1 42=7"}
        << QStringList{"Fehler Slave1 42 | Slave1: Adresse Slave1 7 weicht von der Anlage ab (2)"};
    // A slave's address: 0 for one in the plan, not 0 (from 1 on) for one that is not.
    QTest::newRow("address 0 of a slave in the plan")
        << two << QStringList{"* 42=0"} << QStringList{"Fehler Master 42 | Master: Adresse Slave1 ist 0, Slave1 gehört zur Anlage"};
    // Word 44 holds Slave2's address. Setting it to 1 in every station addresses an absent slave;
    // since all copies agree, the one finding is reported against the master.
    QTest::newRow("address 1 of a slave not in the plan")
        << two << QStringList{"* 44=1"} << QStringList{"Fehler Master 44 | Master: Adresse Slave2 ist 1, " + Absent.arg("Slave2")};
    // Slave1 sits at address 2 (1 + 1), so giving Slave2 address 2 in all three stations makes two
    // stations share one address.
    QTest::newRow("two stations on one address")
        << QList<int>{0, 1, 2} << QStringList{"* 44=2"} << QStringList{"Fehler Master 44 | Master: Adresse Slave2 ist 2 wie Adresse Slave1"};
    // Without a master the first slave is the measure, and the master's inputs are missing.
    QTest::newRow("no master")
        << QList<int>{1, 2} << QStringList{}
        << QStringList{"Fehler Anlage -1 | Die Anlage hat keinen Master",
                       "Fehler Slave1 102 | Slave1: out1= bis out3= zeigen Eingänge von Master, " + Absent.arg("Master"),
                       "Fehler Slave2 102 | Slave2: out1= bis out3= zeigen Eingänge von Master, " + Absent.arg("Master")};
    // out18 is the last output of 8 I/O, out21 the first one the station lacks.
    QTest::newRow("last output it has shows a station not in the plan")
        << two << QStringList{"Master 124=2"} << QStringList{"Fehler Master 124 | Master: out18= zeigt in18 von Slave2, " + Absent.arg("Slave2")};
    // Word 126 would be out21, beyond an 8 I/O master, so whatever it holds is not checked.
    QTest::newRow("first output it lacks is not checked") << two << QStringList{"Master 126=3"} << QStringList{};
    // Word 111 is the second word of out11's pair. Its high byte 12 (3072 = 12 × 256) selects
    // in21, an input of a group Slave1 lacks. The finding names the pair's first word, 110.
    QTest::newRow("an input of a group its station lacks")
        << two << QStringList{"Master 111=3072"} // out11: in21 (index 12)
        << QStringList{"Fehler Master 110 | Master: out11= zeigt in21 von Slave1, Slave1 hat nur 8 I/O"};
    // 2816 = 11 × 256 selects in18, still inside the 8 I/O Slave1 has, so there is no finding.
    QTest::newRow("the last input of the group its station has") << two << QStringList{"Master 111=2816"} // in18
                                                                 << QStringList{};
    // Without extension channels on Slave1, each master output out11 to out18 reports the Slave1
    // input it shows. These outputs sit at words 108 + 2n: 110, 112 and so on up to 124.
    QStringList noExtension;
    for (int n = 1; n <= 8; ++n)
        noExtension << QStringLiteral("Fehler Master %1 | Master: out1%2= zeigt in1%2 von Slave1, Slave1 hat keine Erweiterungskanäle")
                           .arg(108 + 2 * n)
                           .arg(n);
    QTest::newRow("a station without extension channels") << two << QStringList{"Slave1 100=0"} << noExtension;
    // Same high-byte layout: 1792 = 7 × 256 selects the status text quoted in the row's comment.
    QTest::newRow("status about a slave not in the plan")
        << two << QStringList{"Master 109=1792"} // out4: "ON > FEHLER Funk mit Slave3"
        << QStringList{"Fehler Master 108 | Master: out4= zeigt \"ON > FEHLER Funk mit Slave3\", " + Absent.arg("Slave3")};
    // 1280 = 5 × 256 selects a status naming a slave that is present, so there is no finding.
    QTest::newRow("status about a slave in the plan") << two << QStringList{"Master 109=1280"} << QStringList{};
    // The analogue sources count only while the RS485 peripheral is included.
    QTest::newRow("analogue source of a station not in the plan, RS485 included")
        << two << QStringList{"Master 41|=2", "Master 62=3"}
        << QStringList{"Fehler Master 62 | Master: Analogwert 1 kommt von Slave3, " + Absent.arg("Slave3")};
    // Without bit value 2 in word 41, the same source in word 62 is not checked.
    QTest::newRow("the same without RS485") << two << QStringList{"Master 62=3"} << QStringList{};
    // Word 64 is analogue source 2. Just as value 3 named Slave3 above, 0 names the master, which
    // is present.
    QTest::newRow("analogue source 2 of a station in the plan") << two << QStringList{"Slave1 41|=2", "Slave1 64=0"}
                                                                << QStringList{};
}

// Builds the plan and applies the row's edits in order. It then checks the exact findings, and
// that hasError is true exactly when an expected line is a Fehler (error) line. Hinweis lines
// alone must not count as an error.
void TestPlan::checkPlan_findsWhatTheStationsDisagreeOn()
{
    QFETCH(QList<int>, roles);
    QFETCH(QStringList, edits);
    InstallationPlan plan = planOf(roles);
    for (const QString &edit : edits)
        applyEdit(plan, edit);
    QFETCH(QStringList, findings);
    const QList<PlanFinding> found = checkPlan(plan);
    QCOMPARE(findingLines(found), findings);
    QCOMPARE(hasError(found), !findings.filter(QRegularExpression(QStringLiteral("^Fehler "))).isEmpty());
}

void TestPlan::sharedSetting_editedInOneStationReachesEveryStation()
{
    // Edits go through the ConfigDocument the PlanDocument wraps. A shared word is copied to every
    // station, with one sharedSettingsSpread message per spread.
    ConfigDocument document;
    PlanDocument plan(document);
    plan.open(planOf({0, 1, 3}), QStringLiteral("halle.VMA"));
    QSignalSpy told(&plan, &PlanDocument::sharedSettingsSpread);
    // The System ID is shared: one message, and all three stations are updated. Power is the
    // station's own: no message, and Slave1 keeps its default 4.
    document.setWord(Word::SystemId, 18);
    document.setWord(Word::Power, 2); // the station's own
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.at(0).at(0).toString(), QStringLiteral("System-ID 18 in alle Stationen der Anlage übernommen"));
    for (int role : {0, 1, 3})
        QCOMPARE(int(plan.plan().station(role)[Word::SystemId]), 18);
    QCOMPARE(int(plan.plan().station(1)[Word::Power]), 4);
    QVERIFY(plan.isModified());

    // A whole image taken in (a file, a module) replaces the station alone, in its role.
    plan.choose(3);
    // After choose(3), a whole image taken in through the ConfigDocument replaces Slave3 only.
    // Although it is a master's image, it stays in role 3, and its System ID 5 is not spread (the
    // count is still 1).
    ConfigWords other = defaultImage();
    other[Word::SystemId] = 5;
    document.takeImage(other); // a master's image
    QCOMPARE(told.count(), 1);
    QCOMPARE(int(plan.plan().station(3)[Word::SystemId]), 5);
    QCOMPARE(roleOfImage(plan.plan().station(3)), std::optional<int>(3));
    QCOMPARE(int(plan.plan().station(0)[Word::SystemId]), 18);

    // A station added gets the shared settings and the lowest free address, which all learn.
    QVERIFY(plan.addStation(2));
    // Slaves 1 and 3 hold addresses 2 and 4, so the new Slave2 gets 3. That address appears in the
    // master's copy and is announced as the second message.
    QCOMPARE(plan.chosenRole(), 2);
    QCOMPARE(int(plan.plan().station(2)[Word::SystemId]), 18);
    QCOMPARE(int(plan.plan().station(0)[size_t(addressWord(2))]), 3);
    QCOMPARE(told.count(), 2);
    QVERIFY(plan.removeStation(2));
    // Removing the station clears its address word to 0 in the other stations.
    QCOMPARE(int(plan.plan().station(0)[size_t(addressWord(2))]), 0);
    QCOMPARE(plan.chosenRole(), 0); // the station removed was the chosen one: the master now
}

void TestPlan::placeModule_namesTheStationOrTheOtherSystem_data()
{
    QTest::addColumn<QStringList>("edits"); // of the module, made from the plan's Slave1
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("differences");
    QTest::newRow("the station itself") << QStringList{} << "Gerät ist Slave1 der Anlage" << 0;
    QTest::newRow("the station with another power") << QStringList{"Slave1 32=2"} << "Gerät ist Slave1 der Anlage" << 1;
    QTest::newRow("another system") << QStringList{"Slave1 34=2"} << "Gerät gehört nicht zur Anlage: System-ID 2, Anlage 1" << 0;
    QTest::newRow("a role not in the plan") << QStringList{"Slave1 36=4"} << "Gerät ist Slave4, Slave4 gehört nicht zur Anlage" << 0;
    QTest::newRow("no role") << QStringList{"Slave1 36=0"} << "Gerät hat keine Rolle (weder Master noch Slave1..Slave4)" << 0;
}

void TestPlan::placeModule_namesTheStationOrTheOtherSystem()
{
    QFETCH(QStringList, edits);
    const InstallationPlan plan = planOf({0, 1});
    InstallationPlan module = plan;
    for (const QString &edit : edits)
        applyEdit(module, edit);
    const ModuleInPlan place = placeModule(plan, module.station(1));
    QTEST(place.text(), "text");
    QTEST(int(place.differences.size()), "differences");
}

void TestPlan::examplePlan_readsAndHasNoError()
{
    QString error;
    const QString path = QStringLiteral(VELKA_SOURCE_DIR "/examples/Anlage.VMA");
    const std::optional<InstallationPlan> plan = PlanFile::load(path, &error);
    QVERIFY2(plan, qPrintable(error));
    QVERIFY(plan->count() >= 2);
    QVERIFY2(!hasError(checkPlan(*plan)), qPrintable(findingLines(checkPlan(*plan)).join('\n')));
    // Written as this program writes plans.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), PlanFile::encode(PlanFile::build(*plan)));
}

// No application object is needed: nothing here waits on an event loop, and QSignalSpy counts
// emissions made directly.
QTEST_APPLESS_MAIN(TestPlan)
#include "tst_plan.moc"
