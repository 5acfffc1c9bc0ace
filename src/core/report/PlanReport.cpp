/*
 * Builds the installation report as one HTML document. The first page shows the plan's name, file,
 * date and comment, the shared settings as the reference station holds them, a row per station,
 * and the results of checkPlan. It is followed by one configuration report page per station, made
 * by configReportBody with stationPage set so each station starts a new printed page.
 */
#include "core/report/PlanReport.h"

#include "core/config/SettingTexts.h"
#include "core/outputs/DigTab.h"
#include "core/plan/PlanChecks.h"
#include "core/report/ConfigReport.h"

namespace {

namespace Texts {
const QString Title = QStringLiteral("Velka Anlage");
const QString Subtitle = QStringLiteral("Anlagenbericht");
const QString Name = QStringLiteral("Anlage:");
const QString File = QStringLiteral("Datei:");
const QString NoFile = QStringLiteral("(nicht gespeichert)");
const QString Date = QStringLiteral("Datum:");
const QString Comment = QStringLiteral("Kommentar:");
const QString Shared = QStringLiteral("Gemeinsame Einstellungen");
const QString Stations = QStringLiteral("Stationen der Anlage");
const QString Findings = QStringLiteral("Prüfung der Anlage");
const QString NoFindings = QStringLiteral("Keine Befunde");
const QStringList StationColumns{QStringLiteral("Station"), QStringLiteral("Adresse"),
                                 QStringLiteral("Sendeleistung"), QStringLiteral("RS485"),
                                 QStringLiteral("Erweiterungskanäle")};
const QStringList FindingColumns{QStringLiteral("Gewicht"), QStringLiteral("Station"), QStringLiteral("Befund")};
const QString StationHeading = QStringLiteral("Station %1");
const QString Yes = QStringLiteral("ja");
const QString No = QStringLiteral("nein");
} // namespace Texts

QString escaped(const QString &text) { return text.toHtmlEscaped(); }

QString row(const QString &caption, const QString &value)
{
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n").arg(escaped(caption), escaped(value));
}

// Escapes every heading and cell. Each row is written with as many cells as it holds.
QString tableOf(const QStringList &headings, const QList<QStringList> &rows)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
    for (const QString &heading : headings)
        html += QStringLiteral("<th>%1</th>").arg(escaped(heading));
    html += QStringLiteral("</tr>\n");
    for (const QStringList &cells : rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : cells)
            html += QStringLiteral("<td>%1</td>").arg(escaped(cell));
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

QString extensionText(quint16 word)
{
    const QString choices[5] = {SettingTexts::Dig0, SettingTexts::Dig8, SettingTexts::Dig16, SettingTexts::Dig24,
                                SettingTexts::Dig32};
    return choices[extensionGroupsShown(word)];
}

QString firstPage(const InstallationPlan &plan, const QString &fileName, const QDate &date)
{
    QString html = QStringLiteral("<h1>%1</h1>\n<h2>%2</h2>\n").arg(escaped(Texts::Title), escaped(Texts::Subtitle));
    QString head = row(Texts::Name, plan.name) + row(Texts::File, fileName.isEmpty() ? Texts::NoFile : fileName)
        + row(Texts::Date, date.toString(QStringLiteral("dd.MM.yyyy")));
    // The comment is escaped before its line breaks become <br>, so the inserted tags survive
    // escaping. That is why row is not used for it.
    if (!plan.comment.isEmpty())
        head += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n")
                    .arg(escaped(Texts::Comment), escaped(plan.comment).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">\n%1</table>\n").arg(head);

    // The shared values are read from the station of referenceRole only.
    const ConfigWords &shared = plan.station(plan.referenceRole());
    QString sharedRows;
    // Lists the four radio words, then the address word of every role from 0 to RoleCount-1,
    // including roles the plan has no station for.
    for (int word : {Word::SystemId, Word::Channel, Word::RadioCycle, Word::RadioTimeout})
        sharedRows += row(findingSetting(word), findingValue(word, shared[size_t(word)]));
    for (int role = 0; role < RoleCount; ++role)
        sharedRows += row(findingSetting(addressWord(role)), findingValue(addressWord(role), shared[size_t(addressWord(role))]));
    html += QStringLiteral("<h3>%1</h3>\n<table cellspacing=\"0\" cellpadding=\"2\">\n%2</table>\n")
                .arg(escaped(Texts::Shared), sharedRows);

    QList<QStringList> stations;
    for (int role : plan.roles()) {
        const ConfigWords &image = plan.station(role);
        // Each station shows its own address word for its role, its power as a raw number, its
        // RS485 bit and its extension choice.
        stations << QStringList{roleName(role), QString::number(image[size_t(addressWord(role))]),
                                QString::number(image[Word::Power]),
                                (image[Word::ConfigBits] & Rs485Bit) ? Texts::Yes : Texts::No,
                                extensionText(image[Word::ExtensionGroups])};
    }
    html += QStringLiteral("<h3>%1</h3>\n").arg(escaped(Texts::Stations)) + tableOf(Texts::StationColumns, stations);

    const QList<PlanFinding> findings = checkPlan(plan);
    html += QStringLiteral("<h3>%1</h3>\n").arg(escaped(Texts::Findings));
    // When checkPlan finds nothing, a sentence is shown instead of an empty table.
    if (findings.isEmpty()) {
        html += QStringLiteral("<p>%1</p>\n").arg(escaped(Texts::NoFindings));
    } else {
        QList<QStringList> rows;
        for (const PlanFinding &finding : findings)
            rows << QStringList{weightText(finding.weight), findingStation(finding.role), finding.text};
        html += tableOf(Texts::FindingColumns, rows);
    }
    return html;
}

} // namespace

QString planReportHtml(const InstallationPlan &plan, const QString &fileName, const QDate &date)
{
    // An empty plan gets only the first page, under the bare title without a name.
    if (plan.count() == 0)
        return reportDocumentHtml(Texts::Title, firstPage(plan, fileName, date));
    QString body = firstPage(plan, fileName, date);
    for (int role : plan.roles()) {
        ReportInput input;
        input.fileName = fileName;
        input.date = date;
        // Builds each station page from writableImage, and its output table is filled from that
        // same image.
        input.image = writableImage(plan.station(role));
        readOutputWords(input.image, input.outputs);
        // The subtitle names the station by its role, for example "Station Master".
        input.subtitle = Texts::StationHeading.arg(roleName(role));
        body += configReportBody(input, true);
    }
    // An empty plan name leaves the title ending in the dash.
    return reportDocumentHtml(Texts::Title + QStringLiteral(" – ") + plan.name, body);
}
