// The production station with 16 slots against 16 velka-sim processes paced at the real 3840
// bytes per second, in the fast timing, with a recipe of a 20-row firmware and a configuration:
//
//   - time per unit (the record's start to its end, median) against velka-cli firmware --fast
//     plus velka-cli write --fast on the same 16 modules at once (the least the same work takes
//     with the tools a line scripted before): the ratio, goal <= 1.03;
//   - the time from a module put in (the fixture's "in" answered) to the first frame of its
//     unit, median and longest: goal <= the poll interval plus 0.3 s;
//   - the journal's time per unit: a slot waiting for its record to begin, and for its
//     completion to be confirmed (median and longest); goal < 20 ms;
//   - the station's CPU time per unit (this process: the slots, their sessions and the journal);
//   - the operator's window on the same 16 slots: the time from a slot's state change to its
//     tile drawn anew (median, 99th percentile, longest): goal <= 50 ms;
//   - then units without pacing up to 1000 in all, and the resident memory after the first
//     round and at the end: no growth beyond a few MB is expected.
//
// Every unit must pass; a module leaves its fixture after its unit and another (new serial
// number) is put in a random moment later, as an operator does.
//
//   bench_station [units] [rounds]   (default 1000 units in all, 3 paced rounds)

#include "FirmwareFileWriter.h"
#include "ModuleFirmware.h"
#include "SimProcess.h"
#include "core/files/ConfigFile.h"
#include "core/link/SerialChannel.h"
#include "core/station/Station.h"
#include "core/workflow/Clock.h"
#include "journal/SqliteJournal.h"
#include "station/StationTile.h"
#include "station/StationWindow.h"
#include "ui/common/QtUserInteraction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Slots = 16;

struct Fixture
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString device;
    qint64 putInMs = -1; // when the module in it was put in (its "in" answered); -1: none waits

    Fixture() = default;
    Fixture(Fixture &&) = default;
    ~Fixture()
    {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

double longest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3
        + usage.ru_stime.tv_usec / 1e3;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The line's fixtures: one velka-sim each, paced or not, taking "out"/"in" on its input.
std::vector<Fixture> startFixtures(bool paced)
{
    std::vector<Fixture> fixtures(Slots);
    for (int i = 0; i < Slots; ++i) {
        QStringList arguments{QStringLiteral("--control"), QStringLiteral("--serial"), QString::number(10000 + i)};
        if (paced)
            arguments << QStringLiteral("--pace");
        fixtures[size_t(i)].device =
            startSimulatorProcess(*fixtures[size_t(i)].process, QStringLiteral(VELKA_SIM_PATH), arguments);
        if (fixtures[size_t(i)].device.isEmpty())
            qFatal("velka-sim did not start");
    }
    return fixtures;
}

// velka-cli with `arguments` on every fixture; its wall time in ms, or -1 when a port failed.
double timeCli(const QStringList &arguments, const std::vector<Fixture> &fixtures)
{
    // A module restarted by the run before hears nothing for a moment (velka-sim: 200 ms).
    QThread::msleep(500);
    QStringList all = arguments;
    for (const Fixture &f : fixtures)
        all << QStringLiteral("--port") << f.device;
    QProcess cli;
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(VELKA_CLI_PATH), all);
    if (!cli.waitForFinished(120000) || cli.exitCode() != 0) {
        std::fprintf(stderr, "velka-cli %s failed:\n%s%s\n", qPrintable(arguments.first()),
                     cli.readAllStandardOutput().constData(), cli.readAllStandardError().constData());
        return -1;
    }
    return double(clock.elapsed());
}

// Runs the station on the fixtures until `units` have ended, swapping every module for a new
// one a random moment after its unit. Fills the figures; false when a unit did not pass.
struct Figures
{
    std::vector<double> unitMs;
    std::vector<double> putInToUnitMs;
    std::vector<double> beginMs;    // record begun
    std::vector<double> completeMs; // completion confirmed
    double cpuMs = 0;
    int failed = 0;
};

bool runStation(Station &station, std::vector<Fixture> &fixtures, int units, int &serial, Figures &figures,
                const std::function<void(int)> &afterUnit = {})
{
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> startingAt(Slots, -1);
    std::vector<qint64> endedAt(Slots, -1);
    int ended = 0;
    QRandomGenerator random(4711);
    QMetaObject::Connection changed = QObject::connect(&station, &Station::slotChanged, [&](int index) {
        if (station.stationSlots()[size_t(index)]->state() == SlotSteps::State::Starting && startingAt[size_t(index)] < 0)
            startingAt[size_t(index)] = clock.elapsed();
    });
    QMetaObject::Connection begun = QObject::connect(&station, &Station::unitBegun, [&](int index, const UnitRecord &) {
        const qint64 now = clock.elapsed();
        if (startingAt[size_t(index)] >= 0)
            figures.beginMs.push_back(double(now - startingAt[size_t(index)]));
        startingAt[size_t(index)] = -1;
        Fixture &f = fixtures[size_t(index)];
        if (f.putInMs >= 0)
            figures.putInToUnitMs.push_back(double(now - f.putInMs));
        f.putInMs = -1;
    });
    QMetaObject::Connection completed;
    for (size_t i = 0; i < station.stationSlots().size(); ++i) {
        StationSlot *slot = station.stationSlots()[i].get();
        QObject::connect(slot, &StationSlot::completed, &station, [&, i] {
            if (endedAt[i] >= 0)
                figures.completeMs.push_back(double(clock.elapsed() - endedAt[i]));
            endedAt[i] = -1;
        });
    }
    QMetaObject::Connection unitEnded = QObject::connect(&station, &Station::unitEnded, [&](int index, const UnitRecord &r) {
        endedAt[size_t(index)] = clock.elapsed();
        figures.unitMs.push_back(double(r.endMs - r.startMs));
        if (r.outcome != UnitOutcome::Pass) {
            ++figures.failed;
            std::fprintf(stderr, "%s: %s %s\n", qPrintable(r.slot), qPrintable(unitOutcomeName(r.outcome)),
                         qPrintable(r.reasonText));
        }
        ++ended;
        if (afterUnit)
            afterUnit(ended);
        if (ended >= units) {
            QCoreApplication::quit();
            return;
        }
        // The operator takes it out and, a moment later, puts the next one in.
        Fixture &f = fixtures[size_t(index)];
        f.process->write("out\n");
        const int next = ++serial;
        QTimer::singleShot(int(random.bounded(100, 1100)), &station, [&f, next, &clock] {
            f.process->write(QStringLiteral("in serial=%1\n").arg(next).toLatin1());
            // Put in when the fixture says so.
            QObject::connect(f.process.get(), &QProcess::readyReadStandardOutput, f.process.get(), [&f, &clock] {
                while (f.process->canReadLine()) {
                    if (f.process->readLine().startsWith("ok in") && f.putInMs < 0)
                        f.putInMs = clock.elapsed();
                }
            }, Qt::SingleShotConnection);
        });
    });
    const double cpuBefore = cpuMs();
    QTimer::singleShot(30 * 60 * 1000, [] {
        std::fprintf(stderr, "bench_station: no end after 30 minutes\n");
        QCoreApplication::exit(1);
    });
    const int status = QCoreApplication::exec();
    figures.cpuMs += cpuMs() - cpuBefore;
    QObject::disconnect(changed);
    QObject::disconnect(begun);
    QObject::disconnect(unitEnded);
    return status == 0 && figures.failed == 0;
}

// The station on `fixtures` with a journal of its own; its slots' lines opened on the devices.
std::unique_ptr<Station> makeStation(const LoadedRecipe &recipe, SqliteJournal &journal, const Clock &clock,
                                     const std::vector<Fixture> &fixtures)
{
    Station::Setup setup;
    setup.station = QStringLiteral("bench");
    auto station = std::make_unique<Station>(recipe, journal, setup, clock);
    for (int i = 0; i < Slots; ++i) {
        SlotLine line;
        line.name = QStringLiteral("Slot %1").arg(i + 1);
        line.port = fixtures[size_t(i)].device;
        auto channel = std::make_unique<SerialChannel>([](const QString &name) { return name; });
        channel->setPortName(line.port);
        line.channel = std::move(channel);
        station->addSlot(std::move(line));
    }
    return station;
}

} // namespace

int main(int argc, char *argv[])
{
    // The window is drawn as on a screen, into memory: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int totalUnits = argc > 1 ? std::max(Slots, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_KEEP"));

    // The recipe: a 20-row firmware of version 1.30 and the factory configuration on channel 7.
    FirmwareFileWriter writer;
    writer.version = QStringLiteral("1.30");
    for (int i = 0; i < 20 * 64; ++i)
        writer.instructions << quint32(0x040000 + i % 0x8000);
    ConfigWords image = ModuleFirmware::factoryImage();
    image[30] = 7;
    Recipe recipe;
    recipe.name = QStringLiteral("bench");
    recipe.firmwarePath = dir.filePath(QStringLiteral("update.qvx"));
    recipe.configPath = dir.filePath(QStringLiteral("unit.VMC"));
    const QString recipePath = dir.filePath(QStringLiteral("line.recipe"));
    QString error;
    std::optional<Recipe> stamped;
    if (!writeFile(recipe.firmwarePath, writer.bytes())
        || !writeFile(recipe.configPath, ConfigFile::encode(ConfigFile::build(image)))
        || !(stamped = stampRecipe(recipe, recipePath, &error)) || !writeFile(recipePath, recipeText(*stamped))) {
        std::fprintf(stderr, "bench_station: the recipe cannot be made: %s\n", qPrintable(error));
        return 1;
    }
    const LoadedRecipe loaded = loadRecipe(recipePath);
    if (!loaded.ok()) {
        std::fprintf(stderr, "bench_station: %s\n", qPrintable(loaded.error));
        return 1;
    }

    std::printf("bench_station: %d slots, velka-sim at 3840 bytes/s, fast timing, 20-row firmware\n\n", Slots);
    std::vector<Fixture> paced = startFixtures(true);

    // What the line scripted before: the update, then the write, on every module at once.
    std::vector<double> cliMs;
    for (int r = 0; r < rounds; ++r) {
        const double firmware = timeCli({QStringLiteral("firmware"), QStringLiteral("--fast"), QStringLiteral("--yes"),
                                         recipe.firmwarePath},
                                        paced);
        const double write = timeCli({QStringLiteral("write"), QStringLiteral("--fast"), QStringLiteral("--yes"),
                                      recipe.configPath},
                                     paced);
        if (firmware < 0 || write < 0)
            return 1;
        cliMs.push_back(firmware + write);
    }

    SystemClock clock;
    std::unique_ptr<SqliteJournal> journal =
        openSqliteJournal(dir.filePath(QStringLiteral("journal.sqlite")), QStringLiteral("bench"), {}, &error);
    if (!journal) {
        std::fprintf(stderr, "bench_station: %s\n", qPrintable(error));
        return 1;
    }
    int serial = 20000;
    Figures figures;
    {
        std::unique_ptr<Station> station = makeStation(loaded, *journal, clock, paced);
        station->start();
        if (!runStation(*station, paced, Slots * rounds, serial, figures))
            return 1;
        station->abort();
    }
    const double unit = median(figures.unitMs);
    const double cli = median(cliMs);
    std::printf("time per unit (16 at once)     %7.0f ms   velka-cli firmware + write: %7.0f ms   ratio %.3f (goal <= 1.03)\n",
                unit, cli, unit / cli);
    std::printf("module put in -> its unit      %7.0f ms median, %.0f ms longest (goal <= %d ms)\n",
                median(figures.putInToUnitMs), longest(figures.putInToUnitMs), StationSlot::PollIntervalMs + 300);
    std::printf("journal: record begun          %7.1f ms median, %.1f ms longest (goal < 20 ms)\n",
                median(figures.beginMs), longest(figures.beginMs));
    std::printf("journal: completion confirmed  %7.1f ms median, %.1f ms longest\n", median(figures.completeMs),
                longest(figures.completeMs));
    std::printf("station CPU per unit           %7.1f ms (%zu units)\n", figures.cpuMs / double(figures.unitMs.size()),
                figures.unitMs.size());
    std::fflush(stdout);

    // The operator's window on the same slots: from a slot's change to its tile drawn anew.
    std::vector<double> drawMs;
    {
        StationOptions options;
        options.recipe = recipePath;
        options.journal = dir.filePath(QStringLiteral("window.sqlite"));
        options.station = QStringLiteral("bench-window");
        for (int i = 0; i < Slots; ++i)
            options.slotPorts << SlotPort{QStringLiteral("Platz %1").arg(i + 1), paced[size_t(i)].device};
        QtUserInteraction ui;
        StationWindow window(options, ui, clock);
        window.show();
        while (!window.isJournalOpen())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window.startStation();
        Station &station = *window.station();
        QElapsedTimer watch;
        watch.start();
        std::vector<qint64> changedAt(Slots, -1);
        std::vector<TileLook> shown(Slots);
        for (int i = 0; i < Slots; ++i) {
            shown[size_t(i)] = window.tiles()[i]->look();
            QObject::connect(window.tiles()[i], &StationTile::drawn, &window, [&, i] {
                if (changedAt[size_t(i)] >= 0)
                    drawMs.push_back(double(watch.nsecsElapsed() - changedAt[size_t(i)]) / 1e6);
                changedAt[size_t(i)] = -1;
            });
        }
        // After the window's own handler: the tile has its new look and waits to be drawn.
        QObject::connect(&station, &Station::slotChanged, &window, [&](int index) {
            const TileLook &look = window.tiles()[index]->look();
            if (look != shown[size_t(index)] && changedAt[size_t(index)] < 0)
                changedAt[size_t(index)] = watch.nsecsElapsed();
            shown[size_t(index)] = look;
        });
        Figures windowFigures;
        if (!runStation(station, paced, Slots * rounds, serial, windowFigures))
            return 1;
        station.abort();
    }
    std::printf("window: slot change -> drawn   %7.1f ms median, %.1f ms 99th percentile, %.1f ms longest "
                "(%zu changes; goal <= 50 ms)\n",
                median(drawMs), percentile(drawMs, 0.99), longest(drawMs), drawMs.size());
    std::fflush(stdout);
    paced.clear();

    // Memory over many units, without pacing so they come quickly.
    std::vector<Fixture> quick = startFixtures(false);
    Figures many;
    double afterFirst = 0;
    const int done = int(figures.unitMs.size());
    {
        std::unique_ptr<Station> station = makeStation(loaded, *journal, clock, quick);
        station->start();
        const bool ok = runStation(*station, quick, totalUnits - done, serial, many, [&](int ended) {
            if (ended == Slots)
                afterFirst = residentMb();
        });
        if (!ok)
            return 1;
        station->abort();
    }
    std::printf("resident memory                %7.1f MB after %d units, %.1f MB after %d (growth %.1f MB)\n", afterFirst,
                done + Slots, residentMb(), done + int(many.unitMs.size()), residentMb() - afterFirst);
    std::printf("station CPU per unit, unpaced  %7.1f ms\n", many.cpuMs / double(many.unitMs.size()));
    return 0;
}
