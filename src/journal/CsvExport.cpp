/*
 * Turns unit records into CSV bytes for a spreadsheet. csvTable() writes the fixed header, then
 * one row per record built by row(), which formats every value as a string and passes it through
 * csvField() as text or as a number. Values a record never learnt (negative numbers, no radio
 * check, no end time) become empty cells, so the column count stays that of the header.
 */
#include "journal/CsvExport.h"

#include <QDateTime>
#include <QStringList>

namespace {

const QStringList Header = {
    QStringLiteral("attempt_id"),      QStringLiteral("station"),         QStringLiteral("slot"),
    QStringLiteral("port"),            QStringLiteral("adapter_serial"),  QStringLiteral("module_serial"),
    QStringLiteral("date_code"),       QStringLiteral("customer"),        QStringLiteral("start"),
    QStringLiteral("end"),             QStringLiteral("duration_s"),      QStringLiteral("outcome"),
    QStringLiteral("failed_step"),     QStringLiteral("reason_code"),     QStringLiteral("reason_text"),
    QStringLiteral("rework"),          QStringLiteral("recipe_name"),     QStringLiteral("recipe_sha256"),
    QStringLiteral("firmware_before"), QStringLiteral("firmware_after"),  QStringLiteral("firmware_sha256"),
    QStringLiteral("config_sha256"),   QStringLiteral("image_checksum"),  QStringLiteral("counter_before"),
    QStringLiteral("counter_after"),   QStringLiteral("rssi_median_dbm"), QStringLiteral("rssi_min_dbm"),
    QStringLiteral("rssi_max_dbm"),    QStringLiteral("rssi_readings_dbm"), QStringLiteral("operator"),
    QStringLiteral("work_order"),      QStringLiteral("start_ms"),        QStringLiteral("end_ms"),
};

// Local time, as the operator saw it on the station; empty while running.
QString localTime(qint64 ms)
{
    // A zero or negative time is a record still running, e.g. endMs 0 gives an empty end cell.
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// A number never learnt (-1) is an empty cell.
QString known(qint64 value) { return value < 0 ? QString() : QString::number(value); }

QStringList row(const UnitRecord &r)
{
    // Text cells get the formula guard; number cells only the quoting, so a negative dBm stays a
    // plain number.
    const auto text = [](const QString &value) { return csvField(value, true); };
    const auto number = [](const QString &value) { return csvField(value, false); };
    QString median, minimum, maximum, readings;
    // Without a radio check all four radio cells stay empty.
    if (r.radioCheck) {
        median = QString::number(r.radioCheck->medianDbm);
        minimum = QString::number(r.radioCheck->minDbm);
        maximum = QString::number(r.radioCheck->maxDbm);
        QStringList values;
        for (int dbm : r.radioCheck->readingsDbm)
            values << QString::number(dbm);
        // All readings share one cell, space-separated ("-71 -68 -70"); it is written as text, so
        // a list that starts with a minus sign gets the apostrophe.
        readings = values.join(QLatin1Char(' '));
    }
    return {
        text(r.attemptId),
        text(r.station),
        text(r.slot),
        text(r.port),
        text(r.adapterSerial),
        number(known(r.moduleSerial)),
        text(r.dateCode),
        text(r.customer),
        number(localTime(r.startMs)),
        number(localTime(r.endMs)),
        number(r.endMs > 0 ? QString::number(double(r.endMs - r.startMs) / 1000.0, 'f', 3) : QString()),
        text(unitOutcomeName(r.outcome)),
        text(r.failedStep ? unitStepName(*r.failedStep) : QString()),
        text(r.reasonCode),
        text(r.reasonText),
        number(r.rework ? QStringLiteral("1") : QStringLiteral("0")),
        text(r.recipeName),
        text(QString::fromLatin1(r.recipeSha256)),
        text(r.firmwareBefore),
        text(r.firmwareAfter),
        text(QString::fromLatin1(r.firmwareSha256)),
        text(QString::fromLatin1(r.configSha256)),
        number(known(r.imageChecksum)),
        number(known(r.counterBefore)),
        number(known(r.counterAfter)),
        number(median),
        number(minimum),
        number(maximum),
        text(readings),
        text(r.operatorName),
        text(r.workOrder),
        number(QString::number(r.startMs)),
        number(r.endMs > 0 ? QString::number(r.endMs) : QString()),
    };
}

} // namespace

QString csvField(const QString &value, bool text)
{
    QString field = value;
    // The apostrophe comes before the quoting, so a value that starts with = and holds a comma
    // becomes "'=..." in quotes.
    static const QString FormulaStarts = QStringLiteral("=+-@\t\r");
    if (text && !field.isEmpty() && FormulaStarts.contains(field.front()))
        field.prepend(QLatin1Char('\''));
    // Quoting only when needed: a"b,c becomes "a""b,c" with each quote doubled; plain values go
    // out as they are.
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\r'))
        || field.contains(QLatin1Char('\n'))) {
        field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

QByteArray csvTable(const QList<UnitRecord> &records)
{
    QByteArray bytes("\xEF\xBB\xBF");
    // Every row, the header too, ends in CRLF, the last one included.
    bytes += Header.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (const UnitRecord &r : records)
        bytes += row(r).join(QLatin1Char(',')).toUtf8() + "\r\n";
    return bytes;
}
