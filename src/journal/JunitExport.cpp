/*
 * Builds one JUnit XML document from finished attempts. Records are grouped into suites by recipe
 * name, in the order each name first appears, and their counts and times are summed per suite and
 * then over all suites for the root element. Each attempt becomes a testcase whose properties
 * carry its id, outcome, port, final firmware and rework flag; a failure or error body lists its
 * steps and radio check. Suites hold pointers into the caller's list, which stays alive for the
 * whole call that writes them.
 */
#include "journal/JunitExport.h"

#include <QDateTime>
#include <QStringList>
#include <QXmlStreamWriter>

namespace {

// Milliseconds as seconds with three decimals: 1234 gives "1.234".
QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }

// An end before the start counts as 0 ms rather than a negative time.
qint64 durationMs(const UnitRecord &r) { return std::max<qint64>(0, r.endMs - r.startMs); }

QString serialText(const UnitRecord &r)
{
    if (r.moduleSerial > 0)
        return QString::number(r.moduleSerial);
    // 0 reads as no serial number, and any negative value as a serial that was not read.
    return r.moduleSerial == 0 ? QStringLiteral("no serial number") : QStringLiteral("serial number not read");
}

// "configuration: verify_mismatch: word 40 differs"
QString failureMessage(const UnitRecord &r)
{
    QStringList parts;
    if (r.failedStep)
        parts << unitStepName(*r.failedStep);
    if (!r.reasonCode.isEmpty())
        parts << r.reasonCode;
    if (!r.reasonText.isEmpty())
        parts << r.reasonText;
    // With no step, code or text, the outcome name alone is the message.
    return parts.isEmpty() ? unitOutcomeName(r.outcome) : parts.join(QStringLiteral(": "));
}

// What the attempt did, step by step, as the body of its failure.
QString stepLines(const UnitRecord &r)
{
    QStringList lines;
    for (const StepRecord &step : r.steps)
        lines << QStringLiteral("%1 %2 %3 s").arg(unitStepName(step.step), stepOutcomeName(step.outcome),
                                                  seconds(step.endMs - step.startMs));
    if (r.radioCheck)
        lines << QStringLiteral("radio check: median %1 dBm, limits %2..%3 dBm")
                     .arg(r.radioCheck->medianDbm)
                     .arg(r.radioCheck->minDbm)
                     .arg(r.radioCheck->maxDbm);
    return lines.join(QLatin1Char('\n'));
}

struct Suite
{
    QString name;
    // Points into the records passed to junitXml; the records are not copied.
    QList<const UnitRecord *> cases;
    int failures = 0;
    int errors = 0;
    qint64 ms = 0;
};

void writeCase(QXmlStreamWriter &xml, const UnitRecord &r)
{
    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("%1 (%2)").arg(serialText(r), r.slot));
    xml.writeAttribute(QStringLiteral("classname"), r.station);
    xml.writeAttribute(QStringLiteral("time"), seconds(durationMs(r)));
    xml.writeStartElement(QStringLiteral("properties"));
    const QList<std::pair<QString, QString>> properties = {
        {QStringLiteral("attempt_id"), r.attemptId},
        {QStringLiteral("outcome"), unitOutcomeName(r.outcome)},
        {QStringLiteral("port"), r.port},
        {QStringLiteral("firmware_after"), r.firmwareAfter},
        {QStringLiteral("rework"), r.rework ? QStringLiteral("true") : QStringLiteral("false")},
    };
    for (const auto &[name, value] : properties) {
        xml.writeStartElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeAttribute(QStringLiteral("value"), value);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    // PASS writes no child element, FAIL writes a failure, and every other outcome writes an
    // error.
    if (r.outcome != UnitOutcome::Pass) {
        xml.writeStartElement(r.outcome == UnitOutcome::Fail ? QStringLiteral("failure") : QStringLiteral("error"));
        xml.writeAttribute(QStringLiteral("message"), failureMessage(r));
        // When no reason code is known, the outcome name serves as the type.
        xml.writeAttribute(QStringLiteral("type"), r.reasonCode.isEmpty() ? unitOutcomeName(r.outcome) : r.reasonCode);
        xml.writeCharacters(stepLines(r));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

QByteArray junitXml(const QList<UnitRecord> &records)
{
    QList<Suite> suites; // in the order the recipes first ran
    for (const UnitRecord &r : records) {
        // RUNNING attempts are skipped before grouping, so every suite made has at least one case,
        // which the timestamp below relies on.
        if (r.outcome == UnitOutcome::Running)
            continue;
        // A linear search by name keeps the suites in first-seen order; an empty recipe name forms
        // a suite like any other.
        auto it = std::find_if(suites.begin(), suites.end(), [&](const Suite &s) { return s.name == r.recipeName; });
        if (it == suites.end())
            it = suites.insert(suites.end(), Suite{r.recipeName, {}, 0, 0, 0});
        it->cases << &r;
        it->failures += r.outcome == UnitOutcome::Fail;
        // ABORTED counts as an error, as ERROR does; each comparison adds 0 or 1.
        it->errors += r.outcome == UnitOutcome::Error || r.outcome == UnitOutcome::Aborted;
        it->ms += durationMs(r);
    }
    int tests = 0;
    int failures = 0;
    int errors = 0;
    qint64 ms = 0;
    for (const Suite &s : suites) {
        tests += int(s.cases.size());
        failures += s.failures;
        errors += s.errors;
        ms += s.ms;
    }

    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("time"), seconds(ms));
    for (const Suite &s : suites) {
        xml.writeStartElement(QStringLiteral("testsuite"));
        xml.writeAttribute(QStringLiteral("name"), s.name);
        xml.writeAttribute(QStringLiteral("tests"), QString::number(s.cases.size()));
        xml.writeAttribute(QStringLiteral("failures"), QString::number(s.failures));
        xml.writeAttribute(QStringLiteral("errors"), QString::number(s.errors));
        xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("time"), seconds(s.ms));
        xml.writeAttribute(QStringLiteral("timestamp"),
                           QDateTime::fromMSecsSinceEpoch(s.cases.first()->startMs).toUTC().toString(Qt::ISODate));
        for (const UnitRecord *r : s.cases)
            writeCase(xml, *r);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}
