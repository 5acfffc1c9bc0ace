// A station that only journals, for the crash test: opens JOURNAL as STATION and begins and
// completes attempts one after the other until it is killed (or COUNT attempts are done),
// printing "opened N" (attempts closed as interrupted), then "begun ID" and "completed ID" each
// time the journal confirmed a write. Every printed line is flushed at once, so a line the test
// read was confirmed before the process died.
//
//   journal_writer JOURNAL STATION [COUNT]
#include "journal/SqliteJournal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

UnitRecord nextUnit(const QString &station, int n)
{
    UnitRecord r;
    r.attemptId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.station = station;
    r.slot = QStringLiteral("Slot %1").arg(n % 4 + 1);
    r.port = QStringLiteral("/dev/ttyUSB%1").arg(n % 4);
    r.moduleSerial = 100000 + n % 5; // the same modules come round again: reworks
    r.recipeName = QStringLiteral("crash test");
    r.startMs = QDateTime::currentMSecsSinceEpoch();
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: journal_writer JOURNAL STATION [COUNT]\n");
        return 2;
    }
    const QString station = arguments[2];
    const int count = arguments.size() > 3 ? arguments[3].toInt() : -1;
    QString error;
    std::unique_ptr<SqliteJournal> journal = openSqliteJournal(arguments[1], station, {}, &error);
    if (!journal) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 3;
    }
    say(QStringLiteral("opened %1").arg(journal->interruptedAttempts().size()));

    int n = 0;
    UnitRecord unit;
    auto begin = [&] {
        if (n == count) {
            app.quit();
            return;
        }
        unit = nextUnit(station, n++);
        journal->beginAttempt(unit);
    };
    QObject::connect(journal.get(), &StationJournal::attemptBegun, [&](const QString &id, bool rework) {
        say(QStringLiteral("begun %1").arg(id));
        unit.rework = rework;
        unit.outcome = n % 3 == 0 ? UnitOutcome::Fail : UnitOutcome::Pass;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        unit.steps = {StepRecord{UnitStep::Identify, StepOutcome::Pass, unit.startMs, now},
                      StepRecord{UnitStep::Configuration,
                                 unit.outcome == UnitOutcome::Pass ? StepOutcome::Pass : StepOutcome::Fail, now, now}};
        if (unit.outcome == UnitOutcome::Fail) {
            unit.failedStep = UnitStep::Configuration;
            unit.reasonCode = QStringLiteral("verify_mismatch");
        }
        unit.endMs = now;
        journal->completeAttempt(unit);
    });
    QObject::connect(journal.get(), &StationJournal::attemptCompleted, [&](const QString &id) {
        say(QStringLiteral("completed %1").arg(id));
        begin();
    });
    QObject::connect(journal.get(), &StationJournal::writeFailed, [&](const QString &id, const QString &reason) {
        say(QStringLiteral("failed %1 %2").arg(id, reason));
        app.exit(1);
    });
    begin();
    return app.exec();
}
