// The station's journal on a real SQLite file: the journal's locations (files and server URLs),
// records read back field by field, reworks, the station lock, recovery after a dead process
// (also under SIGKILL at random moments), refused files, an older file brought up to date, a
// write that fails, the yield of a line and its stations, the three exports read back, and
// velka-cli journal. The same journal on a PostgreSQL server: tst_linejournal.

#include "cli/JournalCommand.h"
#include "journal/CsvExport.h"
#include "journal/JournalConnection.h"
#include "journal/JournalReading.h"
#include "journal/JournalSchema.h"
#include "journal/JournalWrites.h"
#include "journal/JunitExport.h"
#include "journal/OpenHtfExport.h"
#include "journal/SqliteJournal.h"
#include "journal/YieldStatistics.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>
#include <csignal>
#include <unistd.h>

namespace {

using JournalPtr = std::unique_ptr<SqliteJournal>;

constexpr qint64 T0 = 1772870400000; // 2026-03-07 08:00:00 UTC
// With T0, lets the rows below give times as exact millisecond offsets that the exports and
// statistics must reproduce.
constexpr qint64 Minute = 60000;

UnitRecord unit(qint64 serial, UnitOutcome outcome, qint64 startMs, qint64 endMs,
                const QString &slot = QStringLiteral("Slot 1"), std::optional<UnitStep> failedStep = std::nullopt,
                const QString &code = QString())
{
    // A counter shared by every call gives each record a distinct UUID-shaped id: the first call
    // makes 00000000-0000-4000-8000-000000000001.
    static int next = 0;
    UnitRecord r;
    r.attemptId = QStringLiteral("00000000-0000-4000-8000-%1").arg(++next, 12, 10, QLatin1Char('0'));
    r.station = QStringLiteral("A");
    r.slot = slot;
    r.moduleSerial = serial;
    r.recipeName = QStringLiteral("Linie 1");
    r.startMs = startMs;
    // A running attempt has no end yet, so its end is forced to 0 whatever was passed.
    r.endMs = outcome == UnitOutcome::Running ? 0 : endMs;
    r.outcome = outcome;
    r.failedStep = failedStep;
    r.reasonCode = code;
    // Other tests expect this "text of" prefix in the JUnit messages and the JSON Lines
    // descriptions.
    r.reasonText = code.isEmpty() ? QString() : QStringLiteral("text of ") + code;
    return r;
}

// A unit with every field set, as a station completes it.
UnitRecord fullRecord()
{
    UnitRecord r = unit(104711, UnitOutcome::Fail, T0, T0 + 42000, QStringLiteral("Slot 2"),
                        UnitStep::RadioCheck, QStringLiteral("rssi_out_of_limits"));
    r.port = QStringLiteral("usb:QVK00042");
    r.adapterSerial = QStringLiteral("QVK00042");
    r.dateCode = QStringLiteral("2611");
    // A comma and quotes in one field exercise the CSV quoting that csv_readsBackField_byField
    // reads back.
    r.customer = QStringLiteral("Müller, \"Nord\"");
    r.counterBefore = 7;
    r.counterAfter = 8;
    r.firmwareBefore = QStringLiteral("01.27");
    r.firmwareAfter = QStringLiteral("01.28");
    r.recipeSha256 = QByteArray(64, 'a');
    r.firmwareSha256 = QByteArray(64, 'b');
    r.configSha256 = QByteArray(64, 'c');
    r.imageChecksum = 0xBEEF;
    // Starts with =, so the CSV export must guard it with a leading apostrophe, as the operator
    // cell check expects.
    r.operatorName = QStringLiteral("=cmd|' /C calc'!A0");
    r.workOrder = QStringLiteral("WO-2026-0815");
    r.steps = {{UnitStep::Identify, StepOutcome::Pass, T0, T0 + 2000},
               {UnitStep::Firmware, StepOutcome::Skip, T0 + 2000, T0 + 2000},
               {UnitStep::Configuration, StepOutcome::Pass, T0 + 2000, T0 + 30000},
               {UnitStep::RadioCheck, StepOutcome::Fail, T0 + 30000, T0 + 42000}};
    // Three readings, then the values the JSON Lines test expects as median -91, lower limit -80
    // and upper limit -40, and a failed check.
    r.radioCheck = RadioCheckRecord{{-91, -88, -95}, -91, -80, -40, false};
    return r;
}

// Opens a fresh read-only connection for each query, so it sees only what the journal committed.
// Returns an invalid QVariant with a warning when the open or the query fails.
QVariant scalar(const QString &path, const QString &sql)
{
    JournalConnection connection(path, JournalConnection::Access::ReadOnly);
    QString error;
    const QVariant value = connection.open(&error) ? connection.value(sql, &error) : QVariant();
    if (!value.isValid())
        qWarning("%s: %s", qPrintable(sql), qPrintable(error));
    return value;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An empty array when the file cannot be opened, so a comparison of bytes fails rather than
    // the helper.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A parser of RFC 4180 of its own, to read the CSV export back.
QList<QStringList> parseCsv(const QString &text)
{
    // Starts with one empty row, which the first field fills.
    QList<QStringList> rows{{}};
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote, and a single quote ends the
            // quoted part.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            rows.last() << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            rows.last() << field;
            field.clear();
            rows << QStringList();
            ++i;
        } else {
            field += c;
        }
    }
    // Each CRLF opened a new row, so the one after the last CRLF is empty and dropped. The text
    // must therefore end in CRLF, or its last row is lost.
    rows.removeLast(); // after the last CRLF
    return rows;
}

struct CommandRun
{
    // Stays -1 when the temporary files cannot be opened and the command never ran.
    int exitCode = -1;
    QString out;
    QString err;
};

// velka-cli journal in this process, its standard output and error caught in files.
CommandRun runJournal(const QStringList &arguments)
{
    QTemporaryFile out, err;
    if (!out.open() || !err.open())
        return {};
    // Flushed first so text buffered before the redirect does not land in the capture files.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    // Redirecting the descriptors themselves also catches output the command writes through C
    // stdio.
    dup2(out.handle(), STDOUT_FILENO);
    dup2(err.handle(), STDERR_FILENO);
    CommandRun run;
    run.exitCode = runJournalCommand(arguments);
    // Flushed again before restoring, or output still buffered would reach the real stdout after
    // the restore.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    // Read back by file name, after the descriptors are restored.
    run.out = QString::fromUtf8(fileBytes(out.fileName()));
    run.err = QString::fromUtf8(fileBytes(err.fileName()));
    return run;
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void location_data();
    void location();
    void roundTrip_readsBackEveryField_data();
    void roundTrip_readsBackEveryField();
    void rework_marksAPassedSerialOnly_data();
    void rework_marksAPassedSerialOnly();
    void lock_refusesTheSameStationOnly();
    void recovery_abortsOnlyThatStationsRunningAttempts();
    void busyDatabase_callsReturnAtOnceAndTheAnswerComesLater();
    void refusedFile_isNeitherOpenedNorChanged_data();
    void refusedFile_isNeitherOpenedNorChanged();
    void failedWrite_reportsAndLeavesNoHalfRecord();
    void durability_walAndFullSync();
    void olderFile_isBroughtUpToDateByItsStation();
    void statistics_data();
    void statistics();
    void jsonLines_followOpenHtfsTestRecord();
    void junit_countsAndFailureMessages();
    void csvField_quotesAndGuards_data();
    void csvField_quotesAndGuards();
    void csv_readsBackField_byField();
    void since_data();
    void since();
    void command_data();
    void command();
    void crashLoop_everyConfirmedRecordSurvivesSigkill();

private:
    // Each test function, and each data row, gets the fresh folder made in init, so journal.sqlite
    // starts absent.
    QString path(const QString &name = QStringLiteral("journal.sqlite")) const { return m_dir->filePath(name); }
    JournalPtr open(const QString &station, const JournalOpenOptions &options = {});
    // Begins and completes `records` in the journal (each as far as its outcome says).
    void write(SqliteJournal &journal, const QList<UnitRecord> &records);
    QList<UnitRecord> readAll();

    // Replaced in init before every row; the previous folder is removed with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJournal::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

JournalPtr TestJournal::open(const QString &station, const JournalOpenOptions &options)
{
    QString error;
    JournalPtr journal = openSqliteJournal(path(), station, options, &error);
    if (!journal)
        qWarning("open: %s", qPrintable(error));
    return journal;
}

void TestJournal::write(SqliteJournal &journal, const QList<UnitRecord> &records)
{
    // The spies are set up before any call, so no answer can arrive unseen.
    QSignalSpy begun(&journal, &StationJournal::attemptBegun);
    QSignalSpy completed(&journal, &StationJournal::attemptCompleted);
    QSignalSpy failed(&journal, &StationJournal::writeFailed);
    int toComplete = 0;
    for (const UnitRecord &r : records) {
        journal.beginAttempt(r);
        // A running record is only begun. Every other record is also completed, and each
        // completion expects one more answer.
        if (r.outcome != UnitOutcome::Running) {
            journal.completeAttempt(r);
            ++toComplete;
        }
    }
    // Waits until every begin and completion has answered with begun, completed or failed. With
    // three finished records and one running that is 3 + 1 + 3 = 7 answers.
    QTRY_COMPARE(begun.size() + completed.size() + failed.size(), records.size() + toComplete);
    QCOMPARE(begun.size(), records.size());
    // Shows the first failure's reason, its second argument, when a write failed.
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
}

QList<UnitRecord> TestJournal::readAll()
{
    QString error;
    // On failure warns and returns an empty list, so the callers' comparisons fail with the
    // warning in the log.
    const std::optional<QList<UnitRecord>> records = JournalReading::readJournal(path(), std::nullopt, &error);
    if (!records)
        qWarning("read: %s", qPrintable(error));
    return records.value_or(QList<UnitRecord>());
}

void TestJournal::location_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // kind|host|port|database|user, or the error's words
    QTest::addColumn<bool>("refused");
    QTest::newRow("a file") << "line/journal.sqlite" << "file|line/journal.sqlite" << false;
    QTest::newRow("a path with a colon") << "C:/journal.sqlite" << "file|C:/journal.sqlite" << false;
    // Port -1 means none was given, and an empty last field means no user.
    QTest::newRow("host and database") << "postgresql://db.line1/velka" << "server|db.line1|-1|velka|" << false;
    QTest::newRow("postgres://, user, port") << "postgres://station3@db.line1:5433/velka"
                                             << "server|db.line1|5433|velka|station3" << false;
    QTest::newRow("scheme in capitals") << "PostgreSQL://h/velka" << "server|h|-1|velka|" << false;
    QTest::newRow("a socket's folder") << "postgresql://%2Fvar%2Frun%2Fpostgresql/velka"
                                       << "server|/var/run/postgresql|-1|velka|" << false;
    QTest::newRow("libpq's default host") << "postgresql:///velka" << "server||-1|velka|" << false;
    QTest::newRow("IPv6 and port") << "postgresql://[fe80::1]:5432/velka" << "server|fe80::1|5432|velka|" << false;
    QTest::newRow("port 1") << "postgresql://h:1/velka" << "server|h|1|velka|" << false;
    QTest::newRow("port 65535") << "postgresql://h:65535/velka" << "server|h|65535|velka|" << false;
    QTest::newRow("port 0") << "postgresql://h:0/velka" << "port from 1 to 65535, not \"0\"" << true;
    QTest::newRow("port 65536") << "postgresql://h:65536/velka" << "not \"65536\"" << true;
    QTest::newRow("no port after the colon") << "postgresql://h:/velka" << "not \"\"" << true;
    // For refused rows, parsed is a piece of text the error must contain. These three point the
    // user to where a password belongs instead.
    QTest::newRow("a password") << "postgresql://station:s3cret@h/velka" << "~/.pgpass" << true;
    QTest::newRow("an empty password") << "postgresql://station:@h/velka" << "PGPASSWORD" << true;
    QTest::newRow("a password parameter") << "postgresql://h/velka?password=s3cret" << "PGPASSFILE" << true;
    QTest::newRow("parameters") << "postgresql://h/velka?sslmode=require" << "takes no parameters" << true;
    QTest::newRow("no database") << "postgresql://h" << "names no database" << true;
    QTest::newRow("no database after /") << "postgresql://h/" << "names no database" << true;
    QTest::newRow("a path") << "postgresql://h/velka/more" << "not one database" << true;
    QTest::newRow("two hosts") << "postgresql://h1,h2/velka" << "several servers" << true;
    QTest::newRow("a broken escape") << "postgresql://%zz/velka" << "broken %-escape" << true;
    QTest::newRow("a control character") << "postgresql://h/vel%0Aka" << "control character" << true;
    QTest::newRow("another database") << "mysql://h/velka" << "mysql:// names no journal" << true;
    QTest::newRow("nothing") << " " << "no journal given" << true;
}

void TestJournal::location()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    QFETCH(bool, refused);
    QString error;
    const std::optional<JournalLocation> location = parseJournalLocation(text, &error);
    QCOMPARE(!location, refused);
    if (refused) {
        QVERIFY2(error.contains(parsed), qPrintable(error));
        // The refusal text must never repeat the password from the URL.
        QVERIFY(!error.contains(QLatin1String("s3cret"))); // never shown again
        return;
    }
    // Renders the parsed location in the same form as the parsed column, so one string comparison
    // checks every field.
    const QString found = location->isServer()
        ? QStringLiteral("server|%1|%2|%3|%4").arg(location->host).arg(location->port).arg(location->database, location->user)
        : QStringLiteral("file|") + location->path;
    QCOMPARE(found, parsed);
    // The URL a message shows reads back as the same location.
    QCOMPARE(parseJournalLocation(location->displayName(), &error), location);
}

void TestJournal::roundTrip_readsBackEveryField_data()
{
    QTest::addColumn<UnitRecord>("record");
    QTest::newRow("every field") << fullRecord();
    // Serial -1 with an error at Identify: the case where no serial was ever read from the module.
    UnitRecord unknown = unit(-1, UnitOutcome::Error, T0, T0 + 900, QStringLiteral("Slot 1"), UnitStep::Identify,
                              QStringLiteral("no_answer"));
    unknown.steps = {{UnitStep::Identify, StepOutcome::Error, T0, T0 + 900}};
    QTest::newRow("nothing learnt") << unknown;
    QTest::newRow("still running") << unit(5, UnitOutcome::Running, T0, 0);
}

void TestJournal::roundTrip_readsBackEveryField()
{
    QFETCH(UnitRecord, record);
    JournalPtr journal = open(QStringLiteral("A"));
    QVERIFY(journal);
    // The answers come on this thread, not the journal's.
    QThread *answeredOn = nullptr;
    // With this as context, the slot runs on the test's thread. The check below proves the journal
    // delivers its answers there.
    connect(journal.get(), &StationJournal::attemptBegun, this, [&] { answeredOn = QThread::currentThread(); });
    UnitRecord begun = record;
    begun.outcome = UnitOutcome::Running; // what a station knows when it starts
    begun.steps.clear();
    begun.radioCheck.reset();
    // Begun with what a station knows at the start, then completed with the full record unless the
    // row is still running.
    journal->beginAttempt(begun);
    if (record.outcome != UnitOutcome::Running)
        journal->completeAttempt(record);
    QTRY_VERIFY(answeredOn);
    QCOMPARE(answeredOn, QThread::currentThread());
    // The writes land asynchronously, so this polls until the stored outcome has caught up with
    // the record.
    QTRY_COMPARE(readAll().value(0).outcome, record.outcome);
    const UnitRecord read = readAll().value(0);
    QCOMPARE(read.attemptId, record.attemptId);
    QCOMPARE(read.moduleSerial, record.moduleSerial);
    QCOMPARE(read.customer, record.customer);
    QCOMPARE(read.failedStep, record.failedStep);
    QCOMPARE(read.steps, record.steps);
    QCOMPARE(read.radioCheck, record.radioCheck);
    // Operator == covers the fields not compared one by one above.
    QVERIFY(read == record); // and every other field
}

void TestJournal::rework_marksAPassedSerialOnly_data()
{
    QTest::addColumn<QList<UnitRecord>>("before");
    QTest::addColumn<qint64>("serialAtBegin");
    QTest::addColumn<qint64>("serialAtEnd");
    QTest::addColumn<bool>("reworkAtBegin");
    QTest::addColumn<bool>("reworkStored");
    const qint64 s = 104711;
    // Columns: the earlier records, the serial at begin and at completion, the rework flag in the
    // begun signal, and the flag stored in the journal.
    QTest::newRow("passed before") << QList{unit(s, UnitOutcome::Pass, T0, T0 + 1)} << s << s << true << true;
    QTest::newRow("only failed before") << QList{unit(s, UnitOutcome::Fail, T0, T0 + 1)} << s << s << false << false;
    QTest::newRow("another serial passed") << QList{unit(s + 1, UnitOutcome::Pass, T0, T0 + 1)} << s << s << false << false;
    // Serial 0 never makes a rework, even after an earlier pass with serial 0.
    QTest::newRow("serial 0 passed before") << QList{unit(0, UnitOutcome::Pass, T0, T0 + 1)} << qint64(0) << qint64(0)
                                            << false << false;
    // With serial -1 at begin no rework can be known yet. Once completed with the serial that
    // passed before, the stored flag turns true.
    QTest::newRow("serial learnt after the begin")
        << QList{unit(s, UnitOutcome::Pass, T0, T0 + 1)} << qint64(-1) << s << false << true;
    QTest::newRow("first unit") << QList<UnitRecord>() << s << s << false << false;
}

void TestJournal::rework_marksAPassedSerialOnly()
{
    QFETCH(QList<UnitRecord>, before);
    QFETCH(qint64, serialAtBegin);
    QFETCH(qint64, serialAtEnd);
    QFETCH(bool, reworkAtBegin);
    QFETCH(bool, reworkStored);
    JournalPtr journal = open(QStringLiteral("A"));
    QVERIFY(journal);
    write(*journal, before);
    // Starts a minute after T0, after the earlier records, so this attempt is the last one read
    // back.
    UnitRecord r = unit(serialAtBegin, UnitOutcome::Running, T0 + Minute, 0);
    QSignalSpy begun(journal.get(), &StationJournal::attemptBegun);
    journal->beginAttempt(r);
    QTRY_COMPARE(begun.size(), 1);
    // The second argument of attemptBegun is the rework flag known at begin.
    QCOMPARE(begun[0][1].toBool(), reworkAtBegin);
    r.moduleSerial = serialAtEnd;
    r.outcome = UnitOutcome::Pass;
    r.endMs = T0 + 2 * Minute;
    QSignalSpy completed(journal.get(), &StationJournal::attemptCompleted);
    journal->completeAttempt(r);
    QTRY_COMPARE(completed.size(), 1);
    QCOMPARE(readAll().last().rework, reworkStored);
}

void TestJournal::lock_refusesTheSameStationOnly()
{
    JournalPtr a = open(QStringLiteral("A"));
    QVERIFY(a);
    QString error;
    // A second journal for station A on the same file is refused while the first is still open.
    QVERIFY(!openSqliteJournal(path(), QStringLiteral("A"), {}, &error));
    QVERIFY2(error.contains(QLatin1String("runs on this journal already")), qPrintable(error));
    QVERIFY(QFile::exists(stationLockPath(path(), QStringLiteral("A"))));
    // Another station on the same file, and a name that is no plain file name.
    JournalPtr b = open(QStringLiteral("B"));
    QVERIFY(b);
    // A station name with a slash and blanks still gets its own lock, next to A's and B's.
    JournalPtr odd = open(QStringLiteral("Linie 1/Platz 2"));
    QVERIFY(odd);
    a.reset();
    // Closing A removes its lock file, and A can be opened again at once.
    QVERIFY(!QFile::exists(stationLockPath(path(), QStringLiteral("A"))));
    QVERIFY(open(QStringLiteral("A")));
}

void TestJournal::recovery_abortsOnlyThatStationsRunningAttempts()
{
    const UnitRecord a1 = unit(1, UnitOutcome::Running, T0, 0);
    const UnitRecord a2 = unit(2, UnitOutcome::Pass, T0, T0 + Minute);
    UnitRecord b1 = unit(3, UnitOutcome::Running, T0, 0);
    b1.station = QStringLiteral("B");
    {
        JournalPtr a = open(QStringLiteral("A"));
        JournalPtr b = open(QStringLiteral("B"));
        QVERIFY(a && b);
        write(*a, {a1, a2});
        write(*b, {b1});
    } // as if both processes died: their attempts stay running
    // Taken before reopening, to bound the end time that recovery gives the aborted attempt.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    JournalPtr a = open(QStringLiteral("A"));
    QVERIFY(a);
    // Only a1 is interrupted: a2 was completed, and b1 belongs to station B.
    QCOMPARE(a->interruptedAttempts(), QStringList{a1.attemptId});
    const QList<UnitRecord> records = readAll();
    QCOMPARE(records.size(), 3);
    for (const UnitRecord &r : records) {
        if (r.attemptId == a1.attemptId) {
            QCOMPARE(r.outcome, UnitOutcome::Aborted);
            QCOMPARE(r.reasonCode, QStringLiteral("interrupted"));
            QVERIFY(!r.reasonText.isEmpty());
            QVERIFY(r.endMs >= before && r.endMs <= QDateTime::currentMSecsSinceEpoch());
        } else {
            QCOMPARE(r.outcome, r.attemptId == b1.attemptId ? UnitOutcome::Running : UnitOutcome::Pass);
        }
    }
    a.reset();
    // The open is a temporary, closed at the end of the statement. A second open of A finds
    // nothing left, while B's first open after the "death" still finds b1.
    QVERIFY(open(QStringLiteral("A"))->interruptedAttempts().isEmpty());
    QCOMPARE(open(QStringLiteral("B"))->interruptedAttempts(), QStringList{b1.attemptId});
}

void TestJournal::busyDatabase_callsReturnAtOnceAndTheAnswerComesLater()
{
    JournalPtr journal = open(QStringLiteral("A"));
    QVERIFY(journal);
    // Another writer holds the database, as a long commit of another station would.
    JournalConnection other(path(), JournalConnection::Access::ReadWrite);
    QString error;
    QVERIFY(other.open(&error));
    // BEGIN IMMEDIATE takes the write lock and keeps it until the ROLLBACK below.
    QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE"), &error));
    QSignalSpy begun(journal.get(), &StationJournal::attemptBegun);
    QElapsedTimer clock;
    clock.start();
    journal->beginAttempt(unit(1, UnitOutcome::Running, T0, 0));
    // The call must return within a second even though the database cannot be written now.
    QVERIFY(clock.elapsed() < 1000);
    bool loopRan = false;
    // A zero-delay timer that fired proves the event loop has run, so an answer already queued
    // would have arrived. None has.
    QTimer::singleShot(0, this, [&] { loopRan = true; });
    QTRY_VERIFY(loopRan);
    QVERIFY(begun.isEmpty());
    // Releasing the lock lets the waiting write through, and the answer follows.
    QVERIFY(other.exec(QStringLiteral("ROLLBACK"), &error));
    QTRY_COMPARE(begun.size(), 1);
}

void TestJournal::refusedFile_isNeitherOpenedNorChanged_data()
{
    QTest::addColumn<QStringList>("statements"); // run on a new database; empty: a text file
    QTest::addColumn<QString>("error");
    QTest::newRow("newer schema") << QStringList{"UPDATE journal_info SET value = '3' WHERE key = 'schema_version'"}
                                  << "schema version 3";
    QTest::newRow("another program's database") << QStringList{"CREATE TABLE notes (text TEXT)"} << "not a journal";
    QTest::newRow("another format") << QStringList{"UPDATE journal_info SET value = 'x' WHERE key = 'format'"}
                                    << "not a journal";
    QTest::newRow("not a database") << QStringList() << "not a journal";
}

void TestJournal::refusedFile_isNeitherOpenedNorChanged()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, error);
    if (statements.isEmpty()) {
        QFile text(path());
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("line 1\nline 2\n").repeated(200));
    } else {
        // For rows that edit journal_info, a real journal is made first by opening it as station
        // maker. The temporary closes before the edit.
        if (statements.first().contains(QLatin1String("journal_info")))
            QVERIFY(open(QStringLiteral("maker")));
        JournalConnection connection(path(), JournalConnection::Access::ReadWrite);
        QString failed;
        QVERIFY(connection.open(&failed));
        for (const QString &statement : statements)
            QVERIFY2(connection.exec(statement, &failed), qPrintable(failed));
    }
    // Captured before both attempts, so the comparison at the end proves neither the refused open
    // nor the read changed a byte.
    const QByteArray bytes = fileBytes(path());
    QString openError;
    QVERIFY(!openSqliteJournal(path(), QStringLiteral("A"), {}, &openError));
    QVERIFY2(openError.contains(error), qPrintable(openError));
    QString readError;
    QVERIFY(!JournalReading::readJournal(path(), std::nullopt, &readError));
    QVERIFY2(readError.contains(error), qPrintable(readError));
    QCOMPARE(fileBytes(path()), bytes);
}

void TestJournal::failedWrite_reportsAndLeavesNoHalfRecord()
{
    JournalOpenOptions full;
    full.maxPageCount = 1; // no page more than the new journal has
    JournalPtr journal = open(QStringLiteral("A"), full);
    QVERIFY(journal);
    QSignalSpy begun(journal.get(), &StationJournal::attemptBegun);
    QSignalSpy completed(journal.get(), &StationJournal::attemptCompleted);
    QSignalSpy failed(journal.get(), &StationJournal::writeFailed);
    UnitRecord r = unit(1, UnitOutcome::Running, T0, 0);
    journal->beginAttempt(r);
    QTRY_COMPARE(begun.size(), 1);
    // The attempt's row is updated first; its steps then need pages the journal may not take.
    r.outcome = UnitOutcome::Pass;
    r.endMs = T0 + Minute;
    // 400 steps need more pages than the limit allows, so the completion must fail after the row
    // update.
    for (int i = 0; i < 400; ++i)
        r.steps << StepRecord{UnitStep::Identify, StepOutcome::Pass, T0 + i, T0 + i + 1};
    journal->completeAttempt(r);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), r.attemptId);
    // The failure names the attempt, and its reason mentions that the database is full.
    QVERIFY2(failed[0][1].toString().contains(QLatin1String("full")), qPrintable(failed[0][1].toString()));
    UnitRecord huge = unit(2, UnitOutcome::Running, T0, 0);
    // A 20000-character customer does not fit either, so even a begin fails and reports.
    huge.customer = QString(20000, u'x');
    journal->beginAttempt(huge);
    QTRY_COMPARE(failed.size(), 2);
    QCOMPARE(begun.size(), 1);
    QCOMPARE(completed.size(), 0);

    const QList<UnitRecord> records = readAll();
    // The failed completion left nothing behind: the attempt is still running as begun, and the
    // steps table is empty, so the row update was undone as well.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].outcome, UnitOutcome::Running);
    QVERIFY(records[0].steps.isEmpty());
    QCOMPARE(scalar(path(), QStringLiteral("SELECT count(*) FROM steps")).toInt(), 0);
}

void TestJournal::durability_walAndFullSync()
{
    JournalPtr journal = open(QStringLiteral("A"));
    QVERIFY(journal);
    // Write-ahead logging is a property of the file, so any connection reads it back.
    QCOMPARE(scalar(path(), QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // synchronous belongs to a connection: the one the journal's thread uses is made the same way.
    JournalConnection connection(path(), JournalConnection::Access::ReadWrite);
    QString error;
    QVERIFY(connection.open(&error));
    // Sets synchronous to OFF first, so the check below shows that makeDurable itself raises it to
    // 2, SQLite's FULL.
    QVERIFY(connection.exec(QStringLiteral("PRAGMA synchronous=OFF"), &error));
    QVERIFY2(connection.makeDurable(&error), qPrintable(error));
    QCOMPARE(connection.value(QStringLiteral("PRAGMA synchronous"), &error).toInt(), 2);
    QCOMPARE(scalar(path(), QStringLiteral("SELECT value FROM journal_info WHERE key = 'schema_version'")).toInt(),
             JournalSchema::Version);
}

void TestJournal::olderFile_isBroughtUpToDateByItsStation()
{
    // A journal of schema version 1 with the attempts of two stations.
    {
        JournalConnection connection(path(), JournalConnection::Access::ReadWrite);
        QString error;
        QVERIFY(connection.open(&error));
        // Creates the schema at version 1, as an older program would have left it.
        QVERIFY2(JournalSchema::create(connection, &error, 1), qPrintable(error));
        bool rework = false;
        // Station B's attempt is written before A's. Both stay running.
        for (const QString &station : {QStringLiteral("B"), QStringLiteral("A")})
            QVERIFY2(JournalWrites::beginAttempt(connection, station, unit(1, UnitOutcome::Running, T0, 0), &rework, &error),
                     qPrintable(error));
    }
    QCOMPARE(readAll().size(), 2); // a report reads it as it is
    // Reading does not migrate: the file is still at version 1 after the report above.
    QCOMPARE(scalar(path(), QStringLiteral("SELECT value FROM journal_info WHERE key = 'schema_version'")).toInt(), 1);
    // Opening as a station migrates the file to the current version.
    JournalPtr journal = open(QStringLiteral("C"));
    QVERIFY(journal);
    // The running attempts belong to A and B, so C's open closes none of them.
    QCOMPARE(journal->interruptedAttempts(), QStringList()); // the others' attempts stay theirs
    QCOMPARE(scalar(path(), QStringLiteral("SELECT value FROM journal_info WHERE key = 'schema_version'")).toInt(),
             JournalSchema::Version);
    // A gets lock key 1 and B 2, though B's attempt was written first. C, opened later, gets 3.
    QCOMPARE(scalar(path(), QStringLiteral("SELECT group_concat(station || ':' || lock_key, ' ') FROM "
                                           "(SELECT * FROM stations ORDER BY lock_key)"))
                 .toString(),
             QStringLiteral("A:1 B:2 C:3"));
    QCOMPARE(readAll().size(), 2);
}

namespace {

// A unit in minutes after T0.
UnitRecord at(qint64 serial, UnitOutcome outcome, int startMin, int endMin, const QString &slot = QStringLiteral("Slot 1"),
              std::optional<UnitStep> step = std::nullopt, const QString &code = QString())
{
    // A finished attempt that is neither passed nor given a code gets the Configuration step and
    // verify_mismatch, so failure tallies always have a reason.
    if (outcome != UnitOutcome::Pass && outcome != UnitOutcome::Running && code.isEmpty())
        return unit(serial, outcome, T0 + startMin * Minute, T0 + endMin * Minute, slot, UnitStep::Configuration,
                    QStringLiteral("verify_mismatch"));
    return unit(serial, outcome, T0 + startMin * Minute, T0 + endMin * Minute, slot, step, code);
}

QStringList failureList(const YieldStatistics &s)
{
    QStringList list;
    // One entry per tally as step/code x count, for example identify/no_answerx3. An empty step
    // leaves nothing before the slash.
    for (const FailureCount &f : s.failures)
        list << QStringLiteral("%1/%2x%3").arg(f.step, f.reasonCode).arg(f.count);
    return list;
}

UnitRecord on(const QString &station, UnitRecord record)
{
    record.station = station;
    return record;
}

QStringList stationList(const YieldStatistics &s)
{
    QStringList list;
    for (const StationCount &c : s.stationCounts)
        list << QStringLiteral("%1:%2/%3/%4/%5/%6/%7/%8")
                    .arg(c.station)
                    .arg(c.units)
                    .arg(c.pass)
                    .arg(c.fail)
                    .arg(c.errors)
                    .arg(c.modules)
                    .arg(qRound(c.firstPassYield * 100))
                    .arg(qRound(c.finalYield * 100));
    return list;
}

QStringList slotList(const YieldStatistics &s)
{
    QStringList list;
    for (const SlotCount &slot : s.slotCounts)
        list << QStringLiteral("%1:%2/%3/%4/%5").arg(slot.slot).arg(slot.units).arg(slot.pass).arg(slot.fail).arg(slot.errors);
    return list;
}

} // namespace

void TestJournal::statistics_data()
{
    QTest::addColumn<QList<UnitRecord>>("records");
    QTest::addColumn<int>("sinceMin"); // -1: no --since
    QTest::addColumn<int>("nowMin");
    QTest::addColumn<int>("modules");
    QTest::addColumn<int>("firstPass");
    QTest::addColumn<int>("finalPass");
    QTest::addColumn<double>("unitsPerHour");
    QTest::addColumn<double>("meanSeconds");
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<QStringList>("slotCounts"); // slot:units/pass/fail/errors
    // station:units/pass/fail/errors/modules/first-pass %/final %
    QTest::addColumn<QStringList>("stationCounts");

    const auto P = UnitOutcome::Pass;
    const auto F = UnitOutcome::Fail;
    // Each row appends the count to this prefix.
    const QString vm = QStringLiteral("configuration/verify_mismatchx");
    // Without --since the period runs from the first start to the last end: 25 minutes here.
    QTest::newRow("a rework that passes counts in the final yield only")
        << QList{at(1, F, 0, 5), at(1, P, 10, 15), at(2, P, 20, 25)} << -1 << 999 << 2 << 1 << 2 << 7.2 << 300.0
        << QStringList{vm + "1"} << QStringList{"Slot 1:3/2/1/0"} << QStringList{"A:3/2/1/0/2/50/100"};
    QTest::newRow("a pass then a fail: the last attempt decides the final yield")
        << QList{at(1, P, 0, 30), at(1, F, 30, 60)} << -1 << 999 << 1 << 1 << 0 << 2.0 << 1800.0
        << QStringList{vm + "1"} << QStringList{"Slot 1:2/1/1/0"} << QStringList{"A:2/1/1/0/1/100/0"};
    QTest::newRow("serial 0 and an unread serial: every attempt a module of its own")
        << QList{at(0, F, 0, 1, "Slot 2"), at(0, P, 1, 2, "Slot 10"), at(-1, UnitOutcome::Error, 2, 3, "Slot 2")} << -1
        << 999 << 3 << 1 << 1 << 60.0 << 60.0 << QStringList{vm + "2"} << QStringList{"Slot 2:2/0/1/1", "Slot 10:1/1/0/0"}
        << QStringList{"A:3/1/1/1/3/33/33"};
    QTest::newRow("a running attempt is no module yet and has no time")
        << QList{at(1, UnitOutcome::Running, 0, 0), at(2, P, 0, 60)} << -1 << 999 << 1 << 1 << 1 << 1.0 << 3600.0
        << QStringList() << QStringList{"Slot 1:2/1/0/0"} << QStringList{"A:2/1/0/0/1/100/100"};
    QTest::newRow("failures most frequent first, ties in the order they happened")
        << QList{at(1, F, 0, 1), at(2, F, 1, 2),
                 at(3, F, 2, 3, "Slot 1", UnitStep::Identify, "no_answer"),
                 at(4, F, 3, 4, "Slot 1", UnitStep::Identify, "no_answer"),
                 at(5, F, 4, 5, "Slot 1", UnitStep::Identify, "no_answer"),
                 at(6, UnitOutcome::Aborted, 5, 6, "Slot 1", std::nullopt, "interrupted"),
                 at(7, UnitOutcome::Error, 6, 7, "Slot 1", UnitStep::Restart, "module_removed")}
        << -1 << 999 << 7 << 0 << 0 << 60.0 << 60.0
        << QStringList{"identify/no_answerx3", vm + "2", "/interruptedx1", "restart/module_removedx1"}
        << QStringList{"Slot 1:7/0/5/2"} << QStringList{"A:7/0/5/2/7/0/0"};
    // --since 0 to now 120: the attempt that began before and ended at the start counts, as
    // does the one that ended just now; the one still running does not.
    QTest::newRow("units per hour over --since to now")
        << QList{at(1, P, -5, 0), at(2, P, 0, 10), at(3, P, 10, 20), at(4, P, 100, 120), at(5, UnitOutcome::Running, 110, 0)}
        << 0 << 120 << 4 << 4 << 4 << 2.0 << 675.0 << QStringList() << QStringList{"Slot 1:5/4/0/0"}
        << QStringList{"A:5/4/0/0/4/100/100"};
    QTest::newRow("nothing in the period") << QList<UnitRecord>() << 0 << 60 << 0 << 0 << 0 << 0.0 << 0.0
                                           << QStringList() << QStringList() << QStringList();
    // A module failed at A and passed at B: the line's first attempt failed, B's first passed.
    QTest::newRow("a line: its yield and each station's")
        << QList{at(1, F, 0, 5), on("B", at(1, P, 10, 15)), on("B", at(2, P, 20, 25)), at(3, P, 20, 30)} << -1 << 999
        << 3 << 2 << 3 << 8.0 << 375.0 << QStringList{vm + "1"} << QStringList{"Slot 1:4/3/1/0"}
        << QStringList{"A:2/1/1/0/2/50/50", "B:2/2/0/0/2/100/100"};
}

void TestJournal::statistics()
{
    QFETCH(QList<UnitRecord>, records);
    QFETCH(int, sinceMin);
    QFETCH(int, nowMin);
    // A negative sinceMin means no --since, and the period then runs from the first start.
    const YieldPeriod period{sinceMin < 0 ? std::nullopt : std::optional<qint64>(T0 + sinceMin * Minute),
                             T0 + nowMin * Minute};
    const YieldStatistics s = yieldStatistics(records, period);
    // units counts every record, running ones included.
    QCOMPARE(s.units, records.size());
    QTEST(s.modules, "modules");
    QTEST(s.firstPassModules, "firstPass");
    QTEST(s.finalPassModules, "finalPass");
    QFETCH(int, modules);
    QFETCH(int, firstPass);
    QFETCH(int, finalPass);
    // The yields are the stored counts over the modules, and 0 rather than a division by zero when
    // there are no modules.
    QCOMPARE(s.firstPassYield, modules ? double(firstPass) / modules : 0.0);
    QCOMPARE(s.finalYield, modules ? double(finalPass) / modules : 0.0);
    QTEST(s.unitsPerHour, "unitsPerHour");
    QTEST(s.meanUnitSeconds, "meanSeconds");
    QTEST(failureList(s), "failures");
    QTEST(slotList(s), "slotCounts");
    QTEST(stationList(s), "stationCounts");
}

void TestJournal::jsonLines_followOpenHtfsTestRecord()
{
    JournalPtr journal = open(QStringLiteral("A"));
    QVERIFY(journal);
    write(*journal, {fullRecord(), unit(7, UnitOutcome::Running, T0, 0)});
    journal.reset();
    const CommandRun run = runJournal({path(), QStringLiteral("--export"), QStringLiteral("jsonl"), QStringLiteral("-o"),
                                       path(QStringLiteral("out.jsonl"))});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QLatin1String("1 attempts written as JSON Lines")), qPrintable(run.out));
    const QList<QByteArray> lines = fileBytes(path(QStringLiteral("out.jsonl"))).split('\n');
    QCOMPARE(lines.size(), 2); // the running attempt is no test record yet; the file ends in a new line
    QVERIFY(lines[1].isEmpty());
    QJsonParseError parseError;
    const QJsonObject r = QJsonDocument::fromJson(lines[0], &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    // The serial goes out as a string in dut_id.
    QCOMPARE(r[u"dut_id"].toString(), QStringLiteral("104711"));
    QCOMPARE(r[u"station_id"].toString(), QStringLiteral("A"));
    QCOMPARE(r[u"start_time_millis"].toInteger(), T0);
    QCOMPARE(r[u"end_time_millis"].toInteger(), T0 + 42000);
    QCOMPARE(r[u"outcome"].toString(), QStringLiteral("FAIL"));
    const QJsonObject detail = r[u"outcome_details"].toArray().at(0).toObject();
    QCOMPARE(detail[u"code"].toString(), QStringLiteral("rssi_out_of_limits"));
    // The description joins the failed step's name and the reason text.
    QCOMPARE(detail[u"description"].toString(), QStringLiteral("radio_check: text of rssi_out_of_limits"));
    const QJsonArray phases = r[u"phases"].toArray();
    QStringList names;
    for (const QJsonValue &phase : phases)
        names << phase[u"name"].toString() + QLatin1Char('=') + phase[u"outcome"].toString();
    // One phase per step, in the record's order, with outcomes in capitals.
    QCOMPARE(names, (QStringList{"identify=PASS", "firmware=SKIP", "configuration=PASS", "radio_check=FAIL"}));
    // Phase 3 is the radio check; its median carries the limits and the outcome taken from the
    // record.
    const QJsonObject median = phases[3][u"measurements"][u"rssi_median"].toObject();
    QCOMPARE(median[u"measured_value"].toInt(), -91);
    QCOMPARE(median[u"units"].toString(), QStringLiteral("dBm"));
    QCOMPARE(median[u"lower_limit"].toInt(), -80);
    QCOMPARE(median[u"upper_limit"].toInt(), -40);
    QCOMPARE(median[u"outcome"].toString(), QStringLiteral("FAIL"));
    const QJsonObject metadata = r[u"metadata"].toObject();
    QCOMPARE(metadata[u"work_order"].toString(), QStringLiteral("WO-2026-0815"));
    QCOMPARE(metadata[u"counter_after"].toInt(), 8);
    QCOMPARE(metadata[u"recipe_sha256"].toString(), QString(64, u'a'));
    QCOMPARE(metadata[u"rssi_readings_dbm"].toArray().size(), 3);
}

void TestJournal::junit_countsAndFailureMessages()
{
    UnitRecord error = unit(0, UnitOutcome::Error, T0, T0 + 1500, QStringLiteral("Slot 3"), UnitStep::Identify,
                            QStringLiteral("port_unavailable"));
    const QByteArray xml = junitXml({unit(5, UnitOutcome::Pass, T0, T0 + 2500), fullRecord(), error,
                                     unit(6, UnitOutcome::Running, T0, 0)});
    QXmlStreamReader reader(xml);
    QStringList seen;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        if (reader.name() == u"testsuite")
            seen << QStringLiteral("suite %1 %2/%3/%4 %5").arg(a.value(QLatin1String("name")).toString(), a.value(QLatin1String("tests")).toString(), a.value(QLatin1String("failures")).toString(),
                                                                a.value(QLatin1String("errors")).toString(), a.value(QLatin1String("time")).toString());
        else if (reader.name() == u"testcase")
            seen << QStringLiteral("case %1 %2").arg(a.value(QLatin1String("name")).toString(), a.value(QLatin1String("time")).toString());
        else if (reader.name() == u"failure" || reader.name() == u"error")
            seen << QStringLiteral("%1 %2").arg(reader.name().toString(), a.value(QLatin1String("message")).toString());
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    // The running attempt is left out, so the suite counts 3 tests, 1 failure and 1 error, with
    // time 2.5 + 42 + 1.5 = 46 s. Serial 0 is shown as no serial number, and an error outcome
    // gives an error element instead of a failure.
    QCOMPARE(seen, (QStringList{"suite Linie 1 3/1/1 46.000", "case 5 (Slot 1) 2.500", "case 104711 (Slot 2) 42.000",
                                "failure radio_check: rssi_out_of_limits: text of rssi_out_of_limits",
                                "case no serial number (Slot 3) 1.500",
                                "error identify: port_unavailable: text of port_unavailable"}));
}

void TestJournal::csvField_quotesAndGuards_data()
{
    QTest::addColumn<QString>("value");
    // True when the value is text. A number such as -91 is written as it is only when this is
    // false.
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Slot 1" << true << "Slot 1";
    QTest::newRow("comma") << "Müller, Nord" << true << "\"Müller, Nord\"";
    QTest::newRow("quote") << "a \"b\"" << true << "\"a \"\"b\"\"\"";
    QTest::newRow("line break") << "a\nb" << true << "\"a\nb\"";
    QTest::newRow("formula") << "=1+2" << true << "'=1+2";
    // The guard apostrophe is added first. The comma then forces quotes around the guarded value.
    QTest::newRow("formula with comma") << "=SUM(A1,A2)" << true << "\"'=SUM(A1,A2)\"";
    QTest::newRow("at") << "@cmd" << true << "'@cmd";
    QTest::newRow("negative number") << "-91" << false << "-91";
    QTest::newRow("minus in a text") << "-91" << true << "'-91";
    // Only the first character decides the guard, so = inside the text is left alone.
    QTest::newRow("formula in the middle") << "a=b" << true << "a=b";
    QTest::newRow("empty") << "" << true << "";
}

void TestJournal::csvField_quotesAndGuards()
{
    QFETCH(QString, value);
    QFETCH(bool, text);
    QTEST(csvField(value, text), "field");
}

void TestJournal::csv_readsBackField_byField()
{
    const QByteArray bytes = csvTable({fullRecord(), unit(9, UnitOutcome::Running, T0, 0)});
    // The file starts with the UTF-8 byte order mark, which the parse below skips.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(bytes.mid(3)));
    // The header plus one row per record: unlike the JSON Lines and JUnit exports, the CSV keeps
    // the running attempt.
    QCOMPARE(rows.size(), 3);
    const QStringList &header = rows[0];
    QCOMPARE(rows[1].size(), header.size());
    QCOMPARE(rows[2].size(), header.size());
    const auto cell = [&](int row, const char *column) { return rows[row].value(header.indexOf(QLatin1String(column))); };
    QCOMPARE(cell(1, "module_serial"), QStringLiteral("104711"));
    QCOMPARE(cell(1, "customer"), QStringLiteral("Müller, \"Nord\""));
    // The operator's leading = gets the guard apostrophe.
    QCOMPARE(cell(1, "operator"), QStringLiteral("'=cmd|' /C calc'!A0"));
    QCOMPARE(cell(1, "outcome"), QStringLiteral("FAIL"));
    QCOMPARE(cell(1, "failed_step"), QStringLiteral("radio_check"));
    QCOMPARE(cell(1, "duration_s"), QStringLiteral("42.000"));
    // The readings joined by blanks are text starting with a minus, so they are guarded. The
    // median on the next line is a number and is not.
    QCOMPARE(cell(1, "rssi_readings_dbm"), QStringLiteral("'-91 -88 -95"));
    QCOMPARE(cell(1, "rssi_median_dbm"), QStringLiteral("-91"));
    QCOMPARE(cell(1, "end_ms"), QString::number(T0 + 42000));
    QCOMPARE(cell(2, "outcome"), QStringLiteral("RUNNING"));
    // The running attempt has no end and no counter, so those cells are empty.
    QCOMPARE(cell(2, "end"), QString());
    QCOMPARE(cell(2, "counter_before"), QString());
}

void TestJournal::since_data()
{
    QTest::addColumn<QString>("text");
    // A valid value is the expected local time. The parse must match it to the millisecond.
    QTest::addColumn<QDateTime>("local"); // invalid: refused
    QTest::newRow("date") << "2026-03-07" << QDateTime(QDate(2026, 3, 7), QTime(0, 0));
    QTest::newRow("minutes") << "2026-03-07T06:05" << QDateTime(QDate(2026, 3, 7), QTime(6, 5));
    QTest::newRow("seconds") << "2026-03-07T06:05:59" << QDateTime(QDate(2026, 3, 7), QTime(6, 5, 59));
    QTest::newRow("no such day") << "2026-02-30" << QDateTime();
    QTest::newRow("hour 24") << "2026-03-07T24:00" << QDateTime();
    QTest::newRow("a blank, not T") << "2026-03-07 06:05" << QDateTime();
    QTest::newRow("short year") << "26-03-07" << QDateTime();
    // Anything after the date is refused, as are a blank in place of T and a two-digit year.
    QTest::newRow("trailing text") << "2026-03-07x" << QDateTime();
}

void TestJournal::since()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, local);
    const std::optional<qint64> ms = parseSince(text);
    QCOMPARE(ms.has_value(), local.isValid());
    if (ms)
        QCOMPARE(*ms, local.toMSecsSinceEpoch());
}

void TestJournal::command_data()
{
    QTest::addColumn<QStringList>("arguments"); // {journal} stands for the journal's path, {dir} its folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // in stdout, or stderr when the code is not 0
    // The journal holds serial 1 failing and then passing, and serial 2 passing: 1 of 2 modules
    // pass first and both pass in the end.
    QTest::newRow("the table") << QStringList{"{journal}"} << 0 << "First-pass yield  50.0 % (1 of 2 modules)";
    QTest::newRow("final yield") << QStringList{"{journal}"} << 0 << "Final yield       100.0 % (2 of 2 modules)";
    QTest::newRow("failures") << QStringList{"{journal}"} << 0 << "1  configuration  verify_mismatch";
    QTest::newRow("since leaves the first out") << QStringList{"{journal}", "--since", "2099-01-01"} << 0
                                                << "Units             0";
    QTest::newRow("json") << QStringList{"{journal}", "--json"} << 0 << "\"firstPassModules\":1";
    QTest::newRow("csv export") << QStringList{"{journal}", "--export", "csv", "-o", "{dir}/out.csv"} << 0
                                << "3 attempts written as CSV";
    // Exit code 3 is used where a file cannot be read or written, and 2 where the arguments are
    // wrong.
    QTest::newRow("missing journal") << QStringList{"{dir}/none.sqlite"} << 3 << "cannot be read";
    QTest::newRow("export into a missing folder")
        << QStringList{"{journal}", "--export", "junit", "-o", "{dir}/no/such/out.xml"} << 3 << "out.xml";
    QTest::newRow("export without -o") << QStringList{"{journal}", "--export", "csv"} << 2 << "--export needs -o";
    QTest::newRow("unknown format") << QStringList{"{journal}", "--export", "xls", "-o", "x"} << 2
                                    << "csv, jsonl or junit";
    QTest::newRow("bad date") << QStringList{"{journal}", "--since", "gestern"} << 2 << "not gestern";
    QTest::newRow("two journals") << QStringList{"{journal}", "{journal}"} << 2 << "takes one journal, not 2";
    QTest::newRow("per station") << QStringList{"{journal}"} << 0 << "  A            3      2      1              0      50.0 %  100.0 %";
    QTest::newRow("per station, json") << QStringList{"{journal}", "--json"} << 0
                                       << "\"stations\":[{\"errors\":0,\"fail\":1,\"finalYield\":1,\"firstPassYield\":0.5,"
                                          "\"modules\":2,\"pass\":2,\"station\":\"A\",\"units\":3}]";
    QTest::newRow("init: up to date already") << QStringList{"init", "{journal}"} << 0 << "nothing changed";
    QTest::newRow("migrate: a missing file") << QStringList{"migrate", "{dir}/none.sqlite"} << 3 << "no such file";
    QTest::newRow("init with --since") << QStringList{"init", "{journal}", "--since", "2026-03-07"} << 2
                                       << "journal init takes no --since";
    QTest::newRow("a URL with a password") << QStringList{"postgresql://a:secret@h/velka"} << 2 << "~/.pgpass";
}

void TestJournal::command()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    {
        JournalPtr journal = open(QStringLiteral("A"));
        QVERIFY(journal);
        // Each row gets the same three units in its fresh folder. The journal is closed at the end
        // of the block, before the command runs.
        write(*journal, {at(1, UnitOutcome::Fail, 0, 5), at(1, UnitOutcome::Pass, 10, 15), at(2, UnitOutcome::Pass, 20, 25)});
    }
    for (QString &argument : arguments)
        argument.replace(QLatin1String("{journal}"), path()).replace(QLatin1String("{dir}"), m_dir->path());
    const QByteArray before = fileBytes(path());
    const CommandRun run = runJournal(arguments);
    QCOMPARE(run.exitCode, exitCode);
    const QString &text = exitCode == 0 ? run.out : run.err;
    QVERIFY2(text.contains(output), qPrintable(run.out + run.err));
    QCOMPARE(fileBytes(path()), before); // a report never changes the journal
}

void TestJournal::crashLoop_everyConfirmedRecordSurvivesSigkill()
{
    // Killed at seeded random moments, each run a little further into its writes: every
    // attempt it confirmed is in the journal as it was confirmed, the journal stays whole, and
    // the next start closes what the dead one left running.
    QRandomGenerator random(20261213);
    QByteArray said;
    constexpr int Runs = 6;
    for (int run = 0; run <= Runs; ++run) {
        QProcess writer;
        const bool last = run == Runs; // a clean run of three units closes the last kill's attempt
        writer.start(QStringLiteral(VELKA_JOURNAL_WRITER),
                     {path(), QStringLiteral("crash"), last ? QStringLiteral("3") : QStringLiteral("-1")});
        QVERIFY(writer.waitForStarted());
        QByteArray out;
        if (last) {
            QVERIFY(writer.waitForFinished(20000));
            QCOMPARE(writer.exitCode(), 0);
        } else {
            // Each run waits for more printed lines than this, 2 to 39, so every killed run gets
            // past its open and confirms something.
            const int confirmations = int(random.bounded(2, 40));
            QTRY_VERIFY_WITH_TIMEOUT((out += writer.readAllStandardOutput()).count('\n') > confirmations, 20000);
            QTest::qWait(int(random.bounded(0, 20))); // a moment further, inside a write or between two
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());
        }
        out += writer.readAllStandardOutput();
        QVERIFY2(out.startsWith("opened "), out.constData());
        // Each start found at most the one attempt the kill before it cut off.
        QVERIFY(out.mid(7, 1).toInt() <= 1);
        said += out;
    }
    // SQLite's own check of the file after every kill.
    QCOMPARE(scalar(path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QHash<QString, UnitRecord> byId;
    for (const UnitRecord &r : readAll())
        byId.insert(r.attemptId, r);
    int completed = 0;
    for (const QByteArray &line : said.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 2 || words[0] == "opened")
            continue;
        const QString id = QString::fromLatin1(words[1]);
        // Every id the writer printed as begun or completed must be in the journal.
        QVERIFY2(byId.contains(id), line.constData());
        if (words[0] == "completed") {
            ++completed;
            // The writer completes every attempt with Identify and Configuration, so a confirmed
            // completion must show a final outcome and exactly those two steps.
            QVERIFY(byId[id].outcome == UnitOutcome::Pass || byId[id].outcome == UnitOutcome::Fail);
            QCOMPARE(byId[id].steps.size(), 2);
        }
    }
    QVERIFY(completed >= Runs * 2 + 3);
    for (const UnitRecord &r : std::as_const(byId)) {
        // No attempt may still be running: the last, clean run closed the one the final kill cut
        // off.
        QVERIFY2(r.outcome != UnitOutcome::Running, qPrintable(r.attemptId));
        // Never half a record: an attempt closed at the next start has no steps of its own.
        if (r.outcome == UnitOutcome::Aborted) {
            QCOMPARE(r.reasonCode, QStringLiteral("interrupted"));
            QVERIFY(r.steps.isEmpty());
        }
    }
}

// A core application without a GUI provides the event loop that the journal's queued answers need.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
