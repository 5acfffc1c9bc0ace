/*
 * Turns each finished attempt into a JSON object with OpenHTF's test record fields and joins these
 * objects as compact lines. openHtfTestRecord builds the top level. phases() makes one phase per
 * step and attaches the radio check's median as a measurement to the radio check step. metadata()
 * carries the learnt values, with unknown numbers as null. openHtfJsonLines skips running attempts
 * and ends every line, the last one too, with a newline.
 */
#include "journal/OpenHtfExport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString RadioCheckMedian = QStringLiteral("rssi_median");

// A number never learnt is null, not -1.
QJsonValue known(qint64 value) { return value < 0 ? QJsonValue() : QJsonValue(value); }

QJsonObject measurement(const QString &name, const QJsonValue &value, const RadioCheckRecord &check)
{
    // The limits and the verdict come from the check as recorded; no comparison is made here.
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("measured_value"), value},
        {QStringLiteral("units"), QStringLiteral("dBm")},
        {QStringLiteral("lower_limit"), check.minDbm},
        {QStringLiteral("upper_limit"), check.maxDbm},
        {QStringLiteral("outcome"), check.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL")},
    };
}

// OpenHTF keeps a phase's measurements by name. The readings go to the metadata: the limits
// judge their median, not each of them.
QJsonObject radioMeasurements(const RadioCheckRecord &check)
{
    return QJsonObject{{RadioCheckMedian, measurement(RadioCheckMedian, check.medianDbm, check)}};
}

QJsonArray phases(const UnitRecord &r)
{
    QJsonArray list;
    for (const StepRecord &step : r.steps) {
        QJsonObject phase{
            {QStringLiteral("name"), unitStepName(step.step)},
            {QStringLiteral("outcome"), stepOutcomeName(step.outcome)},
            {QStringLiteral("start_time_millis"), step.startMs},
            {QStringLiteral("end_time_millis"), step.endMs},
            {QStringLiteral("measurements"), QJsonObject()},
        };
        // Every phase carries a measurements object, empty by default; only a RadioCheck step of a
        // record that has a radio check gets the median.
        if (step.step == UnitStep::RadioCheck && r.radioCheck)
            phase.insert(QStringLiteral("measurements"), radioMeasurements(*r.radioCheck));
        list.append(phase);
    }
    return list;
}

QJsonObject metadata(const UnitRecord &r)
{
    QJsonObject values{
        {QStringLiteral("attempt_id"), r.attemptId},
        {QStringLiteral("slot"), r.slot},
        {QStringLiteral("port"), r.port},
        {QStringLiteral("adapter_serial"), r.adapterSerial},
        {QStringLiteral("module_serial"), known(r.moduleSerial)},
        {QStringLiteral("date_code"), r.dateCode},
        {QStringLiteral("customer"), r.customer},
        {QStringLiteral("counter_before"), known(r.counterBefore)},
        {QStringLiteral("counter_after"), known(r.counterAfter)},
        {QStringLiteral("firmware_before"), r.firmwareBefore},
        {QStringLiteral("firmware_after"), r.firmwareAfter},
        {QStringLiteral("recipe_name"), r.recipeName},
        {QStringLiteral("recipe_sha256"), QString::fromLatin1(r.recipeSha256)},
        {QStringLiteral("firmware_sha256"), QString::fromLatin1(r.firmwareSha256)},
        {QStringLiteral("config_sha256"), QString::fromLatin1(r.configSha256)},
        {QStringLiteral("image_checksum"), known(r.imageChecksum)},
        {QStringLiteral("operator"), r.operatorName},
        {QStringLiteral("work_order"), r.workOrder},
        {QStringLiteral("rework"), r.rework},
    };
    if (r.radioCheck) {
        QJsonArray readings;
        // The raw readings are kept in their recorded order, and only when a radio check exists.
        for (int dbm : r.radioCheck->readingsDbm)
            readings.append(dbm);
        values.insert(QStringLiteral("rssi_readings_dbm"), readings);
    }
    return values;
}

} // namespace

QJsonObject openHtfTestRecord(const UnitRecord &r)
{
    QJsonArray details;
    // Details are added for any outcome but PASS, and only when a code or a text is known;
    // otherwise the list stays empty.
    if (r.outcome != UnitOutcome::Pass && !(r.reasonCode.isEmpty() && r.reasonText.isEmpty())) {
        QString description = r.reasonText;
        // With a failed step, its name goes in front of the text, as in "configuration: word 40
        // differs"; otherwise the text stands alone.
        if (r.failedStep)
            description = QStringLiteral("%1: %2").arg(unitStepName(*r.failedStep), r.reasonText);
        details.append(QJsonObject{{QStringLiteral("code"), r.reasonCode},
                                   {QStringLiteral("description"), description}});
    }
    // dut_id is the serial as text for 0 and above, so 0 gives "0", and it is empty for a negative
    // serial, while metadata writes null for that case.
    return QJsonObject{
        {QStringLiteral("dut_id"), r.moduleSerial >= 0 ? QString::number(r.moduleSerial) : QString()},
        {QStringLiteral("station_id"), r.station},
        {QStringLiteral("start_time_millis"), r.startMs},
        {QStringLiteral("end_time_millis"), r.endMs},
        {QStringLiteral("outcome"), unitOutcomeName(r.outcome)},
        {QStringLiteral("outcome_details"), details},
        {QStringLiteral("phases"), phases(r)},
        {QStringLiteral("metadata"), metadata(r)},
    };
}

QByteArray openHtfJsonLines(const QList<UnitRecord> &records)
{
    QByteArray lines;
    for (const UnitRecord &r : records) {
        if (r.outcome == UnitOutcome::Running)
            continue;
        // Compact JSON holds no newlines inside it, so each record takes exactly one line.
        lines += QJsonDocument(openHtfTestRecord(r)).toJson(QJsonDocument::Compact);
        lines += '\n';
    }
    return lines;
}
