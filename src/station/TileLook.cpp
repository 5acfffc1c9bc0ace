/*
 * Turns a slot's view into what its tile shows, without any widget, so the texts and colours can
 * be checked alone. tileLook starts from the slot's name and the idle background, then lets the
 * slot's state choose the large line, the detail, the colour, and whether a progress bar or start
 * button appears. States that follow a unit hand its record to showResult, which builds text from
 * the outcome, the failed step and the reason code through stepText and reasonText. seconds
 * formats both a running unit's time and a finished unit's length.
 */
#include "station/TileLook.h"

#include "station/StationTexts.h"

using SlotSteps::State;

QString stepText(UnitStep step)
{
    switch (step) {
    case UnitStep::Identify: return StationTexts::StepIdentify;
    case UnitStep::Firmware: return StationTexts::StepFirmware;
    case UnitStep::Configuration: return StationTexts::StepConfiguration;
    case UnitStep::RadioCheck: return StationTexts::StepRadioCheck;
    case UnitStep::Restart: return StationTexts::StepRestart;
    }
    // Reached only for a value outside the enumerators; the tile then shows no step name.
    return {};
}

QString reasonText(const QString &code, const QString &fallback)
{
    // Built once, on first call, and searched in order; module_removed and step_timeout both show
    // the no-answer text.
    static const QList<std::pair<QString, QString>> reasons = {
        {QStringLiteral("module_removed"), StationTexts::ReasonNoAnswer},
        {QStringLiteral("step_timeout"), StationTexts::ReasonNoAnswer},
        {QStringLiteral("faulty_reply"), StationTexts::ReasonFaultyReply},
        {QStringLiteral("verify_mismatch"), StationTexts::ReasonVerify},
        {QStringLiteral("rssi_out_of_limits"), StationTexts::ReasonRssi},
        {QStringLiteral("module_changed"), StationTexts::ReasonModuleChanged},
        {QStringLiteral("port_unavailable"), StationTexts::ReasonPort},
        {QStringLiteral("refused"), StationTexts::ReasonRefused},
        {QStringLiteral("aborted"), StationTexts::ReasonAborted},
        {QStringLiteral("interrupted"), StationTexts::ReasonInterrupted},
    };
    for (const auto &[known, text] : reasons) {
        if (known == code)
            return text;
    }
    // A code this window does not know yet: the journal's own words.
    return fallback.isEmpty() ? code : fallback;
}

namespace {

QString seconds(qint64 ms)
{
    // Negative spans are clamped to zero, and seconds keep one decimal: 12345 ms gives 12.3, and
    // -40 ms gives 0.0.
    return StationTexts::UnitTime.arg(QString::number(double(std::max<qint64>(0, ms)) / 1000.0, 'f', 1));
}

// The result of the unit that ended last, as its tile shows it.
void showResult(const UnitRecord &r, TileLook &look)
{
    switch (r.outcome) {
    case UnitOutcome::Pass:
        look.state = StationTexts::Pass + (r.rework ? StationTexts::Rework : QString());
        look.background = TileColours::Pass;
        break;
    case UnitOutcome::Aborted:
        look.state = StationTexts::Aborted.arg(reasonText(r.reasonCode, r.reasonText));
        look.background = TileColours::Aborted;
        break;
    case UnitOutcome::Fail:
    case UnitOutcome::Error:
    // A record still marked running is shown like a failure. Its failed step stays blank when none
    // was recorded.
    case UnitOutcome::Running:
        look.state = StationTexts::Failed.arg(r.failedStep ? stepText(*r.failedStep) : QString(),
                                              reasonText(r.reasonCode, r.reasonText));
        look.background = TileColours::Fail;
        break;
    }
    // A unit with no end time shows no length.
    look.time = r.endMs > 0 ? seconds(r.endMs - r.startMs) : QString();
}

} // namespace

TileLook tileLook(const SlotView &view, bool manualStart, qint64 unitStartMs, qint64 nowMs)
{
    TileLook look;
    look.title = view.name;
    look.background = TileColours::Idle;
    // A positive serial is shown, zero shows the no-serial text, and a negative serial leaves the
    // line empty.
    if (view.serial > 0)
        look.serial = StationTexts::Serial.arg(view.serial);
    else if (view.serial == 0)
        look.serial = StationTexts::NoSerial;
    switch (view.state) {
    case State::PortMissing:
        look.state = StationTexts::PortMissing;
        look.detail = view.port;
        look.background = TileColours::Missing;
        break;
    case State::Waiting:
        look.state = StationTexts::Waiting;
        look.serial.clear(); // the last module has gone
        break;
    case State::Ready:
        look.state = manualStart ? StationTexts::ReadyManual : StationTexts::Ready;
        look.background = TileColours::Ready;
        // The start button appears only when manual start is on.
        look.startButton = manualStart;
        break;
    case State::Starting:
        look.state = StationTexts::Starting;
        look.background = TileColours::Running;
        break;
    case State::Running:
        look.state = StationTexts::Running.arg(view.step ? stepText(*view.step) : QString()).arg(view.percent);
        look.background = TileColours::Running;
        look.progressVisible = true;
        look.percent = view.percent;
        // A unitStartMs of zero or less shows no time.
        look.time = unitStartMs > 0 ? seconds(nowMs - unitStartMs) : QString();
        break;
    case State::TakeOut:
        // Without a last record, the tile keeps the idle colour and an empty large line, with only
        // the take-out hint below.
        if (view.last)
            showResult(*view.last, look);
        look.detail = StationTexts::TakeOut;
        break;
    case State::Stopped:
        // With a last unit, the tile keeps its result and notes the stop below it; without one,
        // the stop becomes the large line.
        if (view.last) {
            showResult(*view.last, look);
            look.detail = StationTexts::Stopped;
        } else {
            look.state = StationTexts::Stopped;
        }
        break;
    }
    return look;
}
