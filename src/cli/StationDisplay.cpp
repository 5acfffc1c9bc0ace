/*
 * Shows a running Station in one of three modes. Terminal keeps a live block, one line per slot
 * plus a totals line, redrawn in place with ANSI escapes. Lines prints a timestamped line per
 * change. Json prints one compact JSON object per event, tagged with "event" and "time". The
 * constructor connects the station's and the journal's signals to the on* slots. started must come
 * first, because it sizes m_told, the per-slot record of the last state and step that
 * onSlotChanged compares against.
 */
#include "cli/StationDisplay.h"

#include "core/station/Station.h"
#include "core/station/StationJournal.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

using SlotSteps::State;

namespace {

// In manual start, a ready slot's text also says that Enter starts it.
QString stateText(State state, bool manualStart)
{
    switch (state) {
    case State::PortMissing: return QStringLiteral("port missing");
    case State::Waiting: return QStringLiteral("waiting for a module");
    case State::Ready: return manualStart ? QStringLiteral("ready (Enter starts)") : QStringLiteral("ready");
    case State::Starting: return QStringLiteral("starting");
    case State::Running: return QStringLiteral("running");
    case State::TakeOut: return QStringLiteral("take the module out");
    case State::Stopped: return QStringLiteral("stopped");
    }
    return {};
}

// A negative serial prints "-", zero prints "no serial", and any other value prints the number.
QString serialText(qint64 serial)
{
    if (serial < 0)
        return QStringLiteral("-");
    return serial == 0 ? QStringLiteral("no serial") : QString::number(serial);
}

// share is a fraction, so 0.953 gives "95.3 %"; a negative share means no units yet and gives "-".
QString percentText(double share)
{
    return share < 0 ? QStringLiteral("-") : QString::number(share * 100.0, 'f', 1) + QStringLiteral(" %");
}

// A pass only adds "(rework)" when it applies; other outcomes add the failed step and the reason
// text when present.
QString resultText(const UnitRecord &r)
{
    QString text = unitOutcomeName(r.outcome);
    if (r.outcome == UnitOutcome::Pass)
        return r.rework ? text + QStringLiteral(" (rework)") : text;
    if (r.failedStep)
        text += QLatin1Char(' ') + unitStepName(*r.failedStep);
    if (!r.reasonText.isEmpty())
        text += QStringLiteral(": ") + r.reasonText;
    return text;
}

// Local wall-clock time used as the prefix of text lines; JSON events carry a UTC date-time
// instead.
QString now() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

} // namespace

StationDisplay::StationDisplay(Station &station, Mode mode, std::FILE *out, QObject *parent)
    : QObject(parent)
    , m_station(station)
    , m_mode(mode)
    , m_out(out)
{
    connect(&station, &Station::slotChanged, this, &StationDisplay::onSlotChanged);
    connect(&station, &Station::unitBegun, this, &StationDisplay::onUnitBegun);
    connect(&station, &Station::unitEnded, this, &StationDisplay::onUnitEnded);
    connect(&station, &Station::notice, this, &StationDisplay::onNotice);
    connect(&station, &Station::journalFailed, this, &StationDisplay::onJournalFailed);
    connect(&station.journal(), &StationJournal::statusChanged, this, &StationDisplay::onJournalStatus);
}

// A running slot with a known step shows the step and its percent instead of the state text, e.g.
// "running: STEP 40 %".
QString StationDisplay::slotLine(const SlotView &view, bool manualStart)
{
    QString state = stateText(view.state, manualStart);
    if (view.state == State::Running && view.step)
        state = QStringLiteral("running: %1 %2 %").arg(unitStepName(*view.step)).arg(view.percent);
    // Name, state and serial, two spaces apart, followed by the last unit's result when the slot
    // has one.
    QString line = QStringLiteral("%1  %2  %3").arg(view.name, state, serialText(view.serial));
    if (view.last)
        line += QStringLiteral("  last: ") + resultText(*view.last);
    return line;
}

QString StationDisplay::totalsLine(const StationTotals &t)
{
    return QStringLiteral("PASS %1  FAIL %2  first-pass yield %3  units in the last hour %4")
        .arg(t.passed)
        .arg(t.failed)
        .arg(percentText(t.firstPassYield))
        .arg(t.unitsLastHour);
}

QString StationDisplay::unitLine(const QString &slot, const UnitRecord &r)
{
    // A zero or negative duration gives 0.0; a start at 1000 ms and an end at 13500 ms give "12.5
    // s".
    const double seconds = r.endMs > r.startMs ? double(r.endMs - r.startMs) / 1000.0 : 0.0;
    return QStringLiteral("%1: %2 serial %3 (%4 s)")
        .arg(slot, resultText(r), serialText(r.moduleSerial))
        .arg(seconds, 0, 'f', 1);
}

void StationDisplay::started(const QString &journalPath, const QStringList &interrupted)
{
    const LoadedRecipe &recipe = m_station.recipe();
    const auto &slotList = m_station.stationSlots();
    // Gives m_told one entry per slot. onSlotChanged ignores indexes outside it, so changes
    // reported before started are not shown.
    m_told = QList<Told>(qsizetype(slotList.size()));
    // JSON mode emits one started event that lists every slot with its port, the recipe with its
    // full hash, and the interrupted attempts.
    if (m_mode == Mode::Json) {
        QJsonArray list;
        for (const auto &slot : slotList)
            list.append(QJsonObject{{QStringLiteral("slot"), slot->view().name}, {QStringLiteral("port"), slot->view().port}});
        emitJson(QStringLiteral("started"),
                 {{QStringLiteral("recipe"), recipe.recipe.name},
                  {QStringLiteral("recipeSha256"), QString::fromLatin1(recipe.recipeSha256)},
                  {QStringLiteral("journal"), journalPath},
                  {QStringLiteral("slots"), list},
                  {QStringLiteral("interruptedAttempts"), QJsonArray::fromStringList(interrupted)}});
        return;
    }
    // Text modes show only the first 12 characters of the recipe hash.
    log(QStringLiteral("recipe \"%1\" (%2), journal %3").arg(recipe.recipe.name, QString::fromLatin1(recipe.recipeSha256.left(12)), journalPath));
    if (!interrupted.isEmpty())
        log(QStringLiteral("%1 unit(s) of this station were cut off when it last stopped; recorded as ABORTED: %2")
                .arg(interrupted.size())
                .arg(interrupted.join(QStringLiteral(", "))));
    // Draws the live block for the first time; in Lines mode redraw does nothing.
    redraw();
}

// Prints station-wide messages, such as the stop and abort notices from runStationCommand.
void StationDisplay::say(const QString &text)
{
    if (m_mode == Mode::Json)
        emitJson(QStringLiteral("notice"), {{QStringLiteral("message"), text}});
    else
        log(text);
}

void StationDisplay::finished(int exitCode)
{
    if (m_mode == Mode::Json) {
        emitJson(QStringLiteral("finished"),
                 {{QStringLiteral("exitCode"), exitCode}, {QStringLiteral("totals"), totalsObject()}});
        return;
    }
    // Text modes end with a single line of the final totals.
    log(QStringLiteral("stopped: ") + totalsLine(m_station.totals()));
}

void StationDisplay::onSlotChanged(int index)
{
    if (index < 0 || index >= m_told.size())
        return;
    const SlotView &view = m_station.stationSlots()[size_t(index)]->view();
    Told &told = m_told[index];
    // Compares the new view with what was last shown, so Lines and Json print only real changes.
    // The record is updated before anything is printed.
    const bool stateChanged = told.state != view.state;
    const bool stepChanged = told.step != view.step;
    told.state = view.state;
    told.step = view.step;
    switch (m_mode) {
    case Mode::Terminal:
        // Terminal mode redraws the whole block on any change.
        redraw();
        return;
    case Mode::Lines:
        // A step change is printed only when a step is set, so a step going back to none prints
        // nothing unless the state changed too.
        if (stateChanged || (stepChanged && view.step))
            std::fprintf(m_out, "%s %s\n", qUtf8Printable(now()), qUtf8Printable(slotLine(view, m_station.setup().manualStart)));
        std::fflush(m_out);
        return;
    case Mode::Json:
        if (stateChanged)
            emitJson(QStringLiteral("state"), {{QStringLiteral("slot"), view.name},
                                               {QStringLiteral("state"), SlotSteps::stateName(view.state)}});
        if (stepChanged && view.step)
            emitJson(QStringLiteral("step"), {{QStringLiteral("slot"), view.name},
                                              {QStringLiteral("step"), unitStepName(*view.step)}});
        return;
    }
}

void StationDisplay::onUnitBegun(int index, const UnitRecord &r)
{
    if (m_mode == Mode::Json) {
        emitJson(QStringLiteral("unit_begun"),
                 {{QStringLiteral("slot"), r.slot},
                  {QStringLiteral("attemptId"), r.attemptId},
                  {QStringLiteral("serial"), r.moduleSerial < 0 ? QJsonValue() : QJsonValue(r.moduleSerial)},
                  {QStringLiteral("rework"), r.rework}});
        return;
    }
    // Terminal mode prints no line when a unit begins.
    if (m_mode == Mode::Lines) {
        log(QStringLiteral("%1: unit begun, serial %2%3").arg(r.slot, serialText(r.moduleSerial),
                                                               r.rework ? QStringLiteral(" (rework)") : QString()));
        return;
    }
    Q_UNUSED(index);
}

void StationDisplay::onUnitEnded(int, const UnitRecord &r)
{
    // Both text modes log the ended unit; in Terminal mode log puts the line above the live block.
    if (m_mode != Mode::Json) {
        log(unitLine(r.slot, r));
        return;
    }
    // A negative serial or counter and a missing failed step become JSON null. The duration is
    // clamped at zero, and the current totals are included.
    emitJson(QStringLiteral("unit_ended"),
             {{QStringLiteral("slot"), r.slot},
              {QStringLiteral("attemptId"), r.attemptId},
              {QStringLiteral("serial"), r.moduleSerial < 0 ? QJsonValue() : QJsonValue(r.moduleSerial)},
              {QStringLiteral("outcome"), unitOutcomeName(r.outcome)},
              {QStringLiteral("failedStep"), r.failedStep ? QJsonValue(unitStepName(*r.failedStep)) : QJsonValue()},
              {QStringLiteral("reasonCode"), r.reasonCode},
              {QStringLiteral("reason"), r.reasonText},
              {QStringLiteral("rework"), r.rework},
              {QStringLiteral("firmwareAfter"), r.firmwareAfter},
              {QStringLiteral("counterAfter"), r.counterAfter < 0 ? QJsonValue() : QJsonValue(r.counterAfter)},
              {QStringLiteral("seconds"), double(std::max<qint64>(0, r.endMs - r.startMs)) / 1000.0},
              {QStringLiteral("totals"), totalsObject()}});
}

void StationDisplay::onNotice(int index, const QString &text)
{
    // Expects a valid slot index, because it indexes the slot list directly.
    const QString slot = m_station.stationSlots()[size_t(index)]->view().name;
    if (m_mode == Mode::Json)
        emitJson(QStringLiteral("notice"), {{QStringLiteral("slot"), slot}, {QStringLiteral("message"), text}});
    else
        log(QStringLiteral("%1: warning: %2").arg(slot, text));
}

void StationDisplay::onJournalFailed(const QString &reason)
{
    const QString text = QStringLiteral("the journal cannot be written (%1): no new unit starts").arg(reason);
    if (m_mode == Mode::Json)
        emitJson(QStringLiteral("journal_failed"), {{QStringLiteral("message"), text}});
    else
        log(text);
}

void StationDisplay::onJournalStatus(const QString &text)
{
    // An empty status text is shown as the journal having written all records.
    const QString line = text.isEmpty() ? QStringLiteral("journal: all records written") : QStringLiteral("journal: ") + text;
    if (m_mode == Mode::Json)
        emitJson(QStringLiteral("journal"), {{QStringLiteral("message"), line}});
    else
        log(line);
}

void StationDisplay::log(const QString &line)
{
    // ESC[nA moves the cursor up over the block, \r goes to column 0 and ESC[J clears to the end
    // of the screen. The log line then lands where the block was, and redraw puts the block back
    // below it.
    if (m_mode == Mode::Terminal && m_linesDrawn > 0) {
        // Over the live block, which is drawn again below the new line.
        std::fprintf(m_out, "\x1b[%dA\r\x1b[J", m_linesDrawn);
        m_linesDrawn = 0;
    }
    std::fprintf(m_out, "%s %s\n", qUtf8Printable(now()), qUtf8Printable(line));
    if (m_mode == Mode::Terminal)
        redraw();
    std::fflush(m_out);
}

void StationDisplay::redraw()
{
    if (m_mode != Mode::Terminal)
        return;
    // Moves up over the previously drawn block and rewrites each line after clearing it with
    // ESC[2K, so nothing is left over from a longer earlier text.
    if (m_linesDrawn > 0)
        std::fprintf(m_out, "\x1b[%dA", m_linesDrawn);
    int lines = 0;
    for (const auto &slot : m_station.stationSlots()) {
        std::fprintf(m_out, "\r\x1b[2K%s\n", qUtf8Printable(slotLine(slot->view(), m_station.setup().manualStart)));
        ++lines;
    }
    std::fprintf(m_out, "\r\x1b[2K%s\n", qUtf8Printable(totalsLine(m_station.totals())));
    // Counts one line per slot plus the totals line; with 3 slots this gives 4, the distance log
    // and the next redraw move up.
    m_linesDrawn = lines + 1;
    std::fflush(m_out);
}

// Adds "event" and "time" to the caller's fields and writes one compact object per line, flushed
// so a reader on a pipe sees it at once.
void StationDisplay::emitJson(const QString &event, QJsonObject values)
{
    values.insert(QStringLiteral("event"), event);
    values.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    std::fprintf(m_out, "%s\n", QJsonDocument(values).toJson(QJsonDocument::Compact).constData());
    std::fflush(m_out);
}

QJsonObject StationDisplay::totalsObject() const
{
    const StationTotals t = m_station.totals();
    // A negative firstPassYield (no units yet) becomes null; otherwise the value stays a fraction,
    // unlike the percent shown in text modes.
    return {{QStringLiteral("pass"), t.passed},
            {QStringLiteral("fail"), t.failed},
            {QStringLiteral("firstPassYield"), t.firstPassYield < 0 ? QJsonValue() : QJsonValue(t.firstPassYield)},
            {QStringLiteral("unitsLastHour"), t.unitsLastHour}};
}
