// One journal for a line, on a real PostgreSQL server that the suite starts for itself: the
// schema's init, migration and refusals; the spool while the server is away and the station's
// lock taken again when it is back; and two velka-cli station processes with several slots
// each, their role granted exactly what README.md grants, with the server stopped mid-shift.

#include "ModuleFirmware.h"
#include "PostgresServer.h"
#include "SimProcess.h"
#include "core/files/ConfigFile.h"
#include "journal/JournalConnection.h"
#include "journal/JournalReading.h"
#include "journal/JournalSchema.h"
#include "journal/JournalWrites.h"
#include "journal/ServerJournal.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Start times of the tests' units are T0 plus whole minutes, so each attempt's place in start
// order, and so in the journal as read back, is fixed by its offset.
constexpr qint64 T0 = 1772870400000; // 2026-03-07 08:00:00 UTC

// The README's block of rights for the stations' role, as an administrator pastes it.
struct Grants
{
    // Taken from the CREATE ROLE statement; the tests connect as this role to act as a station
    // does.
    QString role;
    QString password;
    // Statements that make the role; roles belong to the whole server, so initTestCase runs these
    // once, against the postgres database.
    QStringList createRole;
    // Every other statement of the block; these name tables, so makeJournal runs them in each
    // test's database after the schema exists.
    QStringList grants;
};

// Finds the section heading, then the first ```sql fence after it and the closing fence after
// that, and splits the text between them into statements at every semicolon. The three positions
// are checked together after all three searches; any -1 means the block is missing. On failure it
// returns nullopt and sets *error, so error must not be null.
std::optional<Grants> readmeGrants(QString *error)
{
    QFile readme(QStringLiteral(VELKA_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("README.md cannot be read");
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf(QLatin1String("#### One journal for a line"));
    const qsizetype open = text.indexOf(QLatin1String("```sql\n"), section);
    const qsizetype close = text.indexOf(QLatin1String("\n```"), open + 1);
    if (section < 0 || open < 0 || close < 0) {
        *error = QStringLiteral("README.md has no ```sql block under \"One journal for a line\"");
        return std::nullopt;
    }
    Grants grants;
    // Matched against a statement after simplified() has joined its lines with single spaces, so ^
    // and $ span the whole statement; the role is word characters, the password any text without a
    // single quote.
    static const QRegularExpression createRole(QStringLiteral("^CREATE ROLE (\\w+) .*PASSWORD '([^']*)'$"));
    // 7 is the length of "```sql\n": the slice starts just after the opening fence and stops just
    // before the newline of the closing one.
    for (QString statement : text.mid(open + 7, close - open - 7).split(QLatin1Char(';'))) {
        statement = statement.simplified();
        if (statement.isEmpty())
            continue;
        if (const QRegularExpressionMatch m = createRole.match(statement); m.hasMatch()) {
            grants.role = m.captured(1);
            grants.password = m.captured(2);
            grants.createRole << statement;
        } else {
            grants.grants << statement;
        }
    }
    // A block needs both a CREATE ROLE with a password and at least one other statement.
    if (grants.role.isEmpty() || grants.grants.isEmpty()) {
        *error = QStringLiteral("README.md's block makes no role or grants it nothing");
        return std::nullopt;
    }
    return grants;
}

// Each call draws a new random attempt ID, so two units with the same serial are still two
// attempts; slot and recipe name are the same for every unit.
UnitRecord unit(const QString &station, qint64 serial, qint64 startMs)
{
    UnitRecord r;
    r.attemptId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.station = station;
    r.slot = QStringLiteral("Slot 1");
    r.moduleSerial = serial;
    r.recipeName = QStringLiteral("Linie 1");
    r.startMs = startMs;
    return r;
}

// Takes its record by value and returns a finished copy: the unit runs 30000 ms, Identify always
// passes, and Configuration passes only for a PASS outcome. Any other outcome also gets the failed
// step and a reason code and text.
UnitRecord ended(UnitRecord r, UnitOutcome outcome)
{
    r.outcome = outcome;
    r.endMs = r.startMs + 30000;
    r.steps = {{UnitStep::Identify, StepOutcome::Pass, r.startMs, r.startMs + 1000},
               {UnitStep::Configuration, outcome == UnitOutcome::Pass ? StepOutcome::Pass : StepOutcome::Fail,
                r.startMs + 1000, r.endMs}};
    if (outcome != UnitOutcome::Pass) {
        r.failedStep = UnitStep::Configuration;
        r.reasonCode = QStringLiteral("verify_mismatch");
        r.reasonText = QStringLiteral("Verify: 1 Unterschied");
    }
    return r;
}

// Opens the station's SQLite spool read-only and counts its rows; -1 when the file cannot be
// opened or the query fails, so it is never mistaken for an empty spool.
int spoolCount(const QString &path)
{
    JournalConnection spool(path, JournalConnection::Access::ReadOnly);
    QString error;
    const QVariant count = spool.open(&error) ? spool.value(QStringLiteral("SELECT count(*) FROM spool"), &error) : QVariant();
    return count.isValid() ? count.toInt() : -1;
}

// A velka-cli station process and the JSON events it printed.
struct StationRun
{
    // Held by pointer, since QProcess can be neither copied nor moved and the test keeps
    // StationRun in an array.
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QList<QJsonObject> events;

    // First moves every complete output line into events, then counts all events seen since the
    // start, never only new ones; so counts grow round by round. With a key, the match is a
    // substring of that field's text; an empty value then matches any event carrying the key.
    int count(const QString &event, const QString &key = {}, const QString &value = {})
    {
        while (process->canReadLine())
            events << QJsonDocument::fromJson(process->readLine()).object();
        return int(std::count_if(events.cbegin(), events.cend(), [&](const QJsonObject &o) {
            return o[u"event"].toString() == event && (key.isEmpty() || o[key].toString().contains(value));
        }));
    }
    // count with an empty event name only drains the output; the newest "journal" event's message
    // is returned, or an empty string if there is none.
    QString lastJournalMessage()
    {
        count(QString());
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if ((*it)[u"event"].toString() == u"journal")
                return (*it)[u"message"].toString();
        }
        return {};
    }
};

} // namespace

// Each test runs in a database of its own on one server started for the whole case, with a new
// temporary folder for spools, recipes and CLI output.
class TestLineJournal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void schema_initMigrateAndRefusals_data();
    void schema_initMigrateAndRefusals();
    void spool_serverAwayAndBack_sendsEachRecordOnceInOrder();
    void spool_neitherServerNorSpoolWritable_refusesTheUnit();
    void lock_takenByAnotherWhileTheServerWasAway_stopsTheStation();
    void line_twoStationsServerStoppedMidShift_everyUnitOnce();

private:
    // The admin user unless a role is named, always on the current test's database.
    QString url(const QString &user = QLatin1String(PostgresServer::Admin)) const
    {
        return m_server.url(m_database, user);
    }
    // A URL that fails to parse gives a default JournalLocation, and its error is dropped.
    JournalLocation location(const QString &user = QLatin1String(PostgresServer::Admin)) const;
    // The journal made in this test's database, the README's rights granted on it.
    bool makeJournal(QString *error);
    struct CliRun
    {
        // Stays -1 when the process timed out or did not exit normally.
        int exitCode = -1;
        QString out;
        QString err;
    };
    CliRun runCli(const QStringList &arguments);
    QString lineRecipe();

    // Started once in initTestCase; tests stop and restart it, and init restarts it if a test left
    // it stopped.
    PostgresServer m_server;
    Grants m_grants;
    QString m_database;
    // Counts the databases made so far, naming them line1, line2 and so on, so no test sees
    // another's tables.
    int m_databases = 0;
    // Replaced in init, which deletes the previous test's folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Order matters: the server must run before the role is made, and the role must exist before its
// password is added.
void TestLineJournal::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    const std::optional<Grants> grants = readmeGrants(&error);
    QVERIFY2(grants, qPrintable(error));
    m_grants = *grants;
    QVERIFY2(m_server.run(QStringLiteral("postgres"), m_grants.createRole, &error), qPrintable(error));
    QVERIFY2(m_server.addPassword(m_grants.role, m_grants.password, &error), qPrintable(error));
}

void TestLineJournal::init()
{
    // Assigning a new folder destroys the old QTemporaryDir, which removes the previous test's
    // files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString error;
    // A test that failed with the server stopped leaves it to the next.
    if (!m_server.run(QStringLiteral("postgres"), {QStringLiteral("SELECT 1")}, &error))
        QVERIFY2(m_server.startAgain(&error), qPrintable(error));
    // Example: the third test to run gets the database line3.
    m_database = QStringLiteral("line%1").arg(++m_databases);
    QVERIFY2(m_server.createDatabase(m_database, &error), qPrintable(error));
}

JournalLocation TestLineJournal::location(const QString &user) const
{
    QString error;
    return parseJournalLocation(url(user), &error).value_or(JournalLocation());
}

// Opens as admin, makes the schema, then runs the README's grants in this database; the grants
// need the tables to exist. The && chain stops at the first failure, leaving that step's message
// in *error.
bool TestLineJournal::makeJournal(QString *error)
{
    JournalConnection admin(location(), JournalConnection::Access::ReadWrite, {});
    return admin.open(error) && JournalSchema::create(admin, error) && m_server.run(m_database, m_grants.grants, error);
}

// Runs the CLI in the test's folder so relative paths such as line.recipe land there. After 30 s
// it kills the process and returns exitCode -1 with empty output.
TestLineJournal::CliRun TestLineJournal::runCli(const QStringList &arguments)
{
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    cli.start(QStringLiteral(VELKA_CLI_PATH), arguments);
    CliRun run;
    if (!cli.waitForFinished(30000)) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    // A crash counts as -1, not as whatever exit code the process reports.
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = QString::fromUtf8(cli.readAllStandardOutput());
    run.err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

// Writes a factory configuration file, lets the simulator write a two-row firmware file, then has
// the CLI build a recipe from both. Returns the recipe's path, or an empty string if any step
// fails.
QString TestLineJournal::lineRecipe()
{
    QFile config(m_dir->filePath(QStringLiteral("unit.VMC")));
    const QByteArray bytes = ConfigFile::encode(ConfigFile::build(ModuleFirmware::factoryImage()));
    if (!config.open(QIODevice::WriteOnly) || config.write(bytes) != bytes.size())
        return {};
    config.close();
    QProcess writer;
    writer.start(QStringLiteral(VELKA_SIM_PATH), {"--write-firmware", m_dir->filePath("update.qvx"), "--firmware-rows", "2"});
    if (!writer.waitForFinished(10000) || writer.exitCode() != 0)
        return {};
    const CliRun run = runCli({"recipe", "-o", "line.recipe", "--name", "Linie 1", "--firmware", "update.qvx",
                               "--config", "unit.VMC", "--absence-s", "0.5"});
    return run.exitCode == 0 ? m_dir->filePath(QStringLiteral("line.recipe")) : QString();
}

void TestLineJournal::schema_initMigrateAndRefusals_data()
{
    // Example: "v3" makes the current schema, then sets its recorded version to 3.
    QTest::addColumn<QString>("before");         // "", v1 (with attempts of A and B), v2, v3, other
    QTest::addColumn<QString>("stationRefused"); // the station's message; empty: it opens the journal
    QTest::addColumn<QString>("command");        // velka-cli journal init|migrate URL
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("versionAfter"); // 0: no journal
    // Each row: what the database holds first, the text the station's refusal must contain, the
    // CLI command, its exit code and output, then the schema version left behind.
    QTest::newRow("empty: refused, init makes it") << "" << "velka-cli journal init" << "init" << 0 << "made the journal" << 2;
    QTest::newRow("empty: nothing to migrate") << "" << "no journal yet" << "migrate" << 3 << "holds no journal to migrate" << 0;
    QTest::newRow("version 1: refused, migrate brings it up")
        << "v1" << "schema version 1 and this program writes version 2: an administrator brings it up to date with "
                   "velka-cli journal migrate"
        << "migrate" << 0 << "from schema version 1 to 2" << 2;
    QTest::newRow("version 1: init refuses") << "v1" << "journal migrate" << "init" << 3 << "journal migrate" << 1;
    QTest::newRow("up to date: opens, init changes nothing") << "v2" << "" << "init" << 0 << "nothing changed" << 2;
    QTest::newRow("newer: refused by all") << "v3" << "schema version 3" << "migrate" << 3 << "schema version 3" << 3;
    QTest::newRow("another program's tables") << "other" << "not a journal" << "init" << 3 << "not a journal" << 0;
}

// For each starting state, first a station tries to open the journal, then the CLI's init or
// migrate runs on it, and the recorded schema version is read back.
void TestLineJournal::schema_initMigrateAndRefusals()
{
    QFETCH(QString, before);
    QFETCH(QString, stationRefused);
    QFETCH(QString, command);
    QFETCH(int, versionAfter);
    JournalConnection admin(location(), JournalConnection::Access::ReadWrite, {});
    QString error;
    QVERIFY2(admin.open(&error), qPrintable(error));
    if (before.startsWith(u'v'))
        QVERIFY2(JournalSchema::create(admin, &error, std::min(before.mid(1).toInt(), JournalSchema::Version)), qPrintable(error));
    if (before == u"v1") {
        bool rework = false;
        // B begins before A so that the check after migration shows stations numbered by name, A:1
        // B:2, not in the order their attempts were written.
        for (const QString &station : {QStringLiteral("B"), QStringLiteral("A")})
            QVERIFY(JournalWrites::beginAttempt(admin, station, unit(station, 7, T0), &rework, &error));
    } else if (before == u"v3") {
        QVERIFY(admin.exec(QStringLiteral("UPDATE journal_info SET value = '3' WHERE key = 'schema_version'"), &error));
    } else if (before == u"other") {
        QVERIFY(admin.exec(QStringLiteral("CREATE TABLE notes (text TEXT)"), &error));
    }

    JournalOpenOptions options;
    options.spoolFolder = m_dir->path();
    std::unique_ptr<ServerJournal> station = openServerJournal(location(), QStringLiteral("S"), options, &error);
    // A refusal returns a null pointer; the error text must then contain the row's message.
    QCOMPARE(!station, !stationRefused.isEmpty());
    QVERIFY2(stationRefused.isEmpty() || error.contains(stationRefused), qPrintable(error));
    // Closed before the CLI runs, so an open station holds no connection or lock during init or
    // migrate.
    station.reset();

    const CliRun run = runCli({"journal", command, url()});
    QTEST(run.exitCode, "exitCode");
    QFETCH(QString, output);
    // Success is reported on standard output, refusals on standard error.
    QVERIFY2((run.exitCode == 0 ? run.out : run.err).contains(output), qPrintable(run.out + run.err));
    const QVariant version =
        admin.value(QStringLiteral("SELECT value FROM journal_info WHERE key = 'schema_version'"), &error);
    // When journal_info holds no version, as in an empty or foreign database, the version counts
    // as 0.
    QCOMPARE(version.isValid() ? version.toInt() : 0, versionAfter);
    if (before == u"v1" && versionAfter == 2) {
        // The stations of the old attempts, numbered; the attempts as they were.
        QCOMPARE(admin.value(QStringLiteral("SELECT string_agg(station || ':' || lock_key, ' ' ORDER BY lock_key) "
                                            "FROM stations"),
                             &error)
                     .toString(),
                 QStringLiteral("A:1 B:2"));
        QCOMPARE(admin.value(QStringLiteral("SELECT count(*) FROM attempts"), &error).toInt(), 2);
        // After migration a station opens the journal without refusal.
        QVERIFY2(openServerJournal(location(), QStringLiteral("S"), options, &error), qPrintable(error));
    }
}

// Two attempts reach the server, the server stops, three more attempts pass through the spool, and
// after the restart the spool drains into the server in order, with resends ignored.
void TestLineJournal::spool_serverAwayAndBack_sendsEachRecordOnceInOrder()
{
    QString error;
    QVERIFY2(makeJournal(&error), qPrintable(error));
    JournalOpenOptions options;
    options.spoolFolder = m_dir->path();
    // A short interval lets the journal find the restarted server quickly.
    options.reconnectIntervalMs = 100;
    std::unique_ptr<ServerJournal> journal = openServerJournal(location(m_grants.role), QStringLiteral("S1"), options, &error);
    QVERIFY2(journal, qPrintable(error));
    QSignalSpy begun(journal.get(), &StationJournal::attemptBegun);
    QSignalSpy completed(journal.get(), &StationJournal::attemptCompleted);
    QSignalSpy failed(journal.get(), &StationJournal::writeFailed);
    QSignalSpy status(journal.get(), &StationJournal::statusChanged);

    // On the server: a module that passed before, and a unit that has begun.
    const UnitRecord earlier = unit("S1", 4711, T0);
    journal->beginAttempt(earlier);
    journal->completeAttempt(ended(earlier, UnitOutcome::Pass));
    UnitRecord a = unit("S1", 1001, T0 + 60000);
    journal->beginAttempt(a);
    // Both earlier's and a's begins must be on the server before it stops.
    QTRY_COMPARE(begun.size(), 2);

    QVERIFY2(m_server.stop(&error), qPrintable(error));
    // Every field of a unit goes through the spool.
    a = ended(a, UnitOutcome::Pass);
    a.port = QStringLiteral("usb:QVK00042");
    a.adapterSerial = QStringLiteral("QVK00042");
    a.customer = QStringLiteral("Müller, \"Nord\"");
    a.counterBefore = 7;
    a.counterAfter = 8;
    a.firmwareAfter = QStringLiteral("01.30");
    a.recipeSha256 = QByteArray(64, 'a');
    a.imageChecksum = 0xBEEF;
    a.workOrder = QStringLiteral("WO-2026-0815");
    a.radioCheck = RadioCheckRecord{{-61, -58, -65}, -61, -80, -40, true};
    journal->completeAttempt(a);
    // b's begin is flagged as a rework from the spool alone, since the server cannot be asked.
    const UnitRecord b = unit("S1", 1001, T0 + 120000); // a rework of a, whose PASS waits in the spool
    const UnitRecord c = unit("S1", 4711, T0 + 180000); // a rework whose PASS is on the server only
    for (const UnitRecord &r : {b, c}) {
        journal->beginAttempt(r);
        journal->completeAttempt(ended(r, r.attemptId == b.attemptId ? UnitOutcome::Fail : UnitOutcome::Pass));
    }
    // Four completions in all: earlier, a, b and c, each either written or failed.
    QTRY_COMPARE(completed.size() + failed.size(), 4);
    QCOMPARE(begun.size(), 4);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
    // The second signal argument is the rework flag: true for b, whose module's PASS waits in the
    // spool; false for c, whose earlier PASS is only on the unreachable server.
    QCOMPARE(begun[2][1].toBool(), true);
    QCOMPARE(begun[3][1].toBool(), false);
    const QString away = status.last()[0].toString();
    // Five records wait: a's completion, and a begin and a completion each for b and c.
    QVERIFY2(away.contains(QLatin1String("out of reach")) && away.contains(QLatin1String("5 records wait")), qPrintable(away));
    QCOMPARE(spoolCount(journal->spoolPath()), 5);

    QVERIFY2(m_server.startAgain(&error), qPrintable(error));
    // An empty status means the server is reached and nothing waits.
    QTRY_COMPARE(status.last()[0].toString(), QString());
    QCOMPARE(spoolCount(journal->spoolPath()), 0);
    const auto read = [&] { return JournalReading::readJournal(url(), std::nullopt, &error).value_or(QList<UnitRecord>()); };
    const QList<UnitRecord> records = read();
    // Read back in start order: earlier, a, b, c.
    QCOMPARE(records.size(), 4);
    QVERIFY(records[1] == a); // every field as it was written
    QCOMPARE(records[2].outcome, UnitOutcome::Fail);
    QVERIFY(records[2].rework);
    // c's rework flag is set by the server when its records arrive, unlike the false flag the
    // station reported at begin time.
    QVERIFY(records[3].rework); // judged on the server when it got there
    QCOMPARE(records[3].steps.size(), 2);

    // Sent again, as after a crash between the server's commit and the spool's removal: the
    // first writes stand, whatever the second ones say.
    JournalConnection again(location(m_grants.role), JournalConnection::Access::ReadWrite, {});
    bool rework = false;
    QVERIFY2(again.open(&error) && JournalWrites::beginAttempt(again, QStringLiteral("S1"), b, &rework, &error)
                 && JournalWrites::completeAttempt(again, QStringLiteral("S1"), ended(b, UnitOutcome::Pass), &error)
                 && JournalWrites::completeAttempt(again, QStringLiteral("S1"), a, &error),
             qPrintable(error));
    // b's repeated begin, its completion as PASS and a's repeated completion leave the journal
    // exactly as first written.
    QVERIFY(read() == records);
    // The station took its lock again when it reconnected.
    QVERIFY(!openServerJournal(location(m_grants.role), QStringLiteral("S1"), options, &error));
    QVERIFY2(error.contains(QLatin1String("runs on this journal already")), qPrintable(error));
}

// With the server stopped and the spool limited to one page, an attempt too large to spool is
// refused outright.
void TestLineJournal::spool_neitherServerNorSpoolWritable_refusesTheUnit()
{
    QString error;
    QVERIFY2(makeJournal(&error), qPrintable(error));
    JournalOpenOptions options;
    options.spoolFolder = m_dir->path();
    // Example: a 20000-character customer name cannot fit in one page, so the spool must reject
    // it.
    options.maxPageCount = 1; // the spool takes no page more than a new one has
    std::unique_ptr<ServerJournal> journal = openServerJournal(location(m_grants.role), QStringLiteral("S1"), options, &error);
    QVERIFY2(journal, qPrintable(error));
    QSignalSpy begun(journal.get(), &StationJournal::attemptBegun);
    QSignalSpy failed(journal.get(), &StationJournal::writeFailed);
    UnitRecord large = unit("S1", 1, T0);
    large.customer = QString(20000, u'x');
    journal->beginAttempt(large); // the server takes it
    QTRY_COMPARE(begun.size(), 1);
    QVERIFY2(m_server.stop(&error), qPrintable(error));
    // A new attempt ID, so this begin is a new attempt and not a repeat of the one the server
    // already holds.
    large.attemptId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    journal->beginAttempt(large);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(begun.size(), 1);
    const QString reason = failed[0][1].toString();
    // The failure names the refused attempt, its begin signal never comes, and nothing is left in
    // the spool.
    QCOMPARE(failed[0][0].toString(), large.attemptId);
    QVERIFY2(reason.contains(QLatin1String("server is away")) && reason.contains(QLatin1String("full")), qPrintable(reason));
    QCOMPARE(spoolCount(journal->spoolPath()), 0);
}

// A station whose lock was lost while the server restarted stops on its next write when another
// station has taken the lock meanwhile.
void TestLineJournal::lock_takenByAnotherWhileTheServerWasAway_stopsTheStation()
{
    QString error;
    QVERIFY2(makeJournal(&error), qPrintable(error));
    JournalOpenOptions options;
    options.spoolFolder = m_dir->path();
    // A long interval keeps any reconnect attempt from running first, so the write is what finds
    // the old session gone.
    options.reconnectIntervalMs = 60000; // only the write finds the server gone
    std::unique_ptr<ServerJournal> first = openServerJournal(location(m_grants.role), QStringLiteral("S1"), options, &error);
    QVERIFY2(first, qPrintable(error));
    // The server restarts while the station is idle; its lock went with its session.
    QVERIFY2(m_server.stop(&error) && m_server.startAgain(&error), qPrintable(error));
    // The second station gets a spool folder of its own, so it does not share a spool with the
    // first.
    options.spoolFolder = m_dir->filePath(QStringLiteral("second"));
    std::unique_ptr<ServerJournal> second = openServerJournal(location(m_grants.role), QStringLiteral("S1"), options, &error);
    QVERIFY2(second, qPrintable(error));
    QSignalSpy failed(first.get(), &StationJournal::writeFailed);
    first->beginAttempt(unit("S1", 1, T0));
    QTRY_COMPARE(failed.size(), 1);
    // An empty attempt ID marks a failure of the station as a whole.
    QCOMPARE(failed[0][0].toString(), QString()); // the station's, not one attempt's
    QVERIFY2(failed[0][1].toString().contains(QLatin1String("runs on this journal already")),
             qPrintable(failed[0][1].toString()));
    // The refused record stays in the first station's spool.
    QCOMPARE(spoolCount(first->spoolPath()), 1); // kept for its next start
}

// Five simulated modules, three on S1 and two on S2, run three rounds each; the server is stopped
// after the first units begin and started again after the second round, and every unit must reach
// the journal once.
void TestLineJournal::line_twoStationsServerStoppedMidShift_everyUnitOnce()
{
    QString error;
    QVERIFY2(makeJournal(&error), qPrintable(error));
    const QString recipe = lineRecipe();
    QVERIFY(!recipe.isEmpty());
    constexpr int Rounds = 3;
    const QList<int> slotCount = {3, 2};
    std::vector<std::unique_ptr<QProcess>> sims;
    QStringList devices;
    // Simulator i starts with serial 1000+i, the same serials as round 0 of putIn's formula.
    for (int i = 0; i < slotCount[0] + slotCount[1]; ++i) {
        sims.push_back(std::make_unique<QProcess>());
        devices << startSimulatorProcess(*sims.back(), QStringLiteral(VELKA_SIM_PATH),
                                         {"--control", "--serial", QString::number(1000 + i)});
        QVERIFY(!devices.last().isEmpty());
    }
    // Takes each module out and puts in a new one with serial 1000*(round+1)+i; example: round 1
    // gives serials 2000 to 2004.
    const auto putIn = [&](int round) {
        for (size_t i = 0; i < sims.size(); ++i) {
            sims[i]->write(QStringLiteral("out\nin serial=%1\n").arg(1000 * (round + 1) + int(i)).toUtf8());
            sims[i]->waitForBytesWritten(5000);
        }
    };
    const QStringList names = {QStringLiteral("S1"), QStringLiteral("S2")};
    // Each station is given its slot count times Rounds units, 9 for S1 and 6 for S2, after which
    // it ends by itself.
    StationRun stations[2];
    for (int s = 0, sim = 0; s < 2; ++s) {
        QStringList arguments{"station", recipe, "--journal", url(m_grants.role), "--station", names[s],
                              "--units", QString::number(slotCount[s] * Rounds), "--json"};
        for (int k = 0; k < slotCount[s]; ++k)
            arguments << "--slot" << QStringLiteral("%1=%2").arg(QChar(u'A' + k)).arg(devices[sim++]);
        // Each station's spool in a data folder of its own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(names[s]));
        stations[s].process->setProcessEnvironment(environment);
        stations[s].process->start(QStringLiteral(VELKA_CLI_PATH), arguments);
    }
    // Compares cumulative counts, so round n needs n events per slot on each station.
    const auto all = [&](const QString &event, int round) {
        return stations[0].count(event) == slotCount[0] * round && stations[1].count(event) == slotCount[1] * round;
    };
    // The first units begin on the server; a second station named S1 is refused meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(all(QStringLiteral("unit_begun"), 1), 30000);
    // The twin's slot names a path that does not exist; it must still be refused for the lock,
    // with exit code 3.
    const CliRun twin = runCli({"station", recipe, "--journal", url(m_grants.role), "--station", "S1", "--slot",
                                "A=" + m_dir->filePath("no-port")});
    QVERIFY2(twin.exitCode == 3 && twin.err.contains(QLatin1String("runs on this journal already")),
             qPrintable(twin.err));

    // Stopped while they run: they end, and the next ones run whole, into the spools.
    QVERIFY2(m_server.stop(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(all(QStringLiteral("unit_ended"), 1), 30000);
    putIn(1);
    QTRY_VERIFY_WITH_TIMEOUT(all(QStringLiteral("unit_ended"), 2), 30000);
    // Each station must have reported the server as out of reach.
    for (StationRun &station : stations)
        QVERIFY2(station.count(QStringLiteral("journal"), QStringLiteral("message"), QStringLiteral("out of reach")) > 0,
                 qPrintable(station.lastJournalMessage()));

    QVERIFY2(m_server.startAgain(&error), qPrintable(error));
    for (StationRun &station : stations)
        QTRY_COMPARE_WITH_TIMEOUT(station.lastJournalMessage(), QStringLiteral("journal: all records written"), 20000);
    // The third round runs with the server back, after which each station has run all its units
    // and exits.
    putIn(2);
    for (int s = 0; s < 2; ++s) {
        QVERIFY(stations[s].process->waitForFinished(60000));
        // Nothing on the error output either: an outage is told in the station's own lines.
        const QByteArray errors = stations[s].process->readAllStandardError();
        QVERIFY2(stations[s].process->exitCode() == 0 && errors.isEmpty(), errors.constData());
        QCOMPARE(stations[s].count(QStringLiteral("unit_ended"), QStringLiteral("outcome"), QStringLiteral("PASS")),
                 slotCount[s] * Rounds);
    }

    // Every unit once, under its station; the spools empty.
    const std::optional<QList<UnitRecord>> records = JournalReading::readJournal(url(), std::nullopt, &error);
    QVERIFY2(records, qPrintable(error));
    // Fifteen records: five modules over three rounds.
    QCOMPARE(records->size(), (slotCount[0] + slotCount[1]) * Rounds);
    QSet<QString> ids;
    QMap<qint64, QString> stationOf;
    for (const UnitRecord &r : *records) {
        ids.insert(r.attemptId);
        // Each serial appears once, since every round's serials are new.
        QVERIFY2(!stationOf.contains(r.moduleSerial), qPrintable(QString::number(r.moduleSerial)));
        stationOf.insert(r.moduleSerial, r.station);
        QCOMPARE(r.outcome, UnitOutcome::Pass);
    }
    QCOMPARE(ids.size(), records->size());
    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < int(sims.size()); ++i)
            QCOMPARE(stationOf.value(1000 * (round + 1) + i), names[i < slotCount[0] ? 0 : 1]);
    }
    for (const QString &name : names) {
        // Searched under each station's own data folder, since XDG_DATA_HOME decided where its
        // spool was made.
        QDirIterator spool(m_dir->filePath(name), {QStringLiteral("journal-spool-*.sqlite")}, QDir::Files,
                           QDirIterator::Subdirectories);
        QVERIFY(spool.hasNext());
        QCOMPARE(spoolCount(spool.next()), 0);
    }
    // The line's report, read with the stations' own rights, which change nothing else.
    const CliRun report = runCli({"journal", url(m_grants.role), "--json"});
    QCOMPARE(report.exitCode, 0);
    const QJsonArray perStation = QJsonDocument::fromJson(report.out.toUtf8()).object()[u"stations"].toArray();
    QCOMPARE(perStation.size(), 2);
    for (int s = 0; s < 2; ++s) {
        QCOMPARE(perStation[s][u"station"].toString(), names[s]);
        QCOMPARE(perStation[s][u"units"].toInt(), slotCount[s] * Rounds);
        QCOMPARE(perStation[s][u"firstPassYield"].toDouble(), 1.0);
    }
    // The stations' role may neither delete attempts nor make tables.
    for (const QString &statement : {QStringLiteral("DELETE FROM attempts"), QStringLiteral("CREATE TABLE notes (a INTEGER)")}) {
        QVERIFY(!m_server.run(m_database, {statement}, &error, m_grants.role));
        QVERIFY2(error.contains(QLatin1String("permission denied")), qPrintable(error));
    }
    // The simulators are stopped at the end of the test.
    for (const auto &sim : sims) {
        sim->terminate();
        sim->waitForFinished(5000);
    }
}

QTEST_GUILESS_MAIN(TestLineJournal)
#include "tst_linejournal.moc"
