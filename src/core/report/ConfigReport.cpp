/*
 * Builds a configuration report as HTML from a ReportInput. It shows a head table with file and
 * date, optional module rows, sections for station addresses, radio, RS485 and extension channels,
 * the output table and the image checksum. Small helpers escape every caption and value and wrap
 * them in rows and titled sections. configReportBody alone also serves the plan report's station
 * pages, where stationPage adds a page break and lays the sections and outputs out in two columns.
 * configReportHtml wraps the single-column body with reportDocumentHtml.
 */
#include "core/report/ConfigReport.h"

#include "core/config/NumberText.h"
#include "core/config/SettingTexts.h"
#include "core/outputs/OutputLists.h"

namespace {

namespace Texts {
const QString Title = QStringLiteral("Velka Konfiguration");
const QString Subtitle = QStringLiteral("Konfigurationsbericht");
const QString File = QStringLiteral("Datei:");
const QString NoFile = QStringLiteral("(nicht gespeichert)");
const QString Date = QStringLiteral("Datum:");
const QString Module = QStringLiteral("Gerät");
const QString Role = QStringLiteral("Rolle:");
const QString Yes = QStringLiteral("ja");
const QString No = QStringLiteral("nein");
const QString Checksum = QStringLiteral("Prüfsumme:");
} // namespace Texts

// Escapes markup characters so that file names, captions and values read from the module cannot
// break the HTML.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString row(const QString &caption, const QString &value)
{
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n").arg(escaped(caption), escaped(value));
}

QString section(const QString &heading, const QString &rows)
{
    // The heading is escaped, but `rows` is inserted unchanged because it is already HTML built by
    // row.
    return QStringLiteral("<h3>%1</h3>\n<table cellspacing=\"0\" cellpadding=\"2\">\n%2</table>\n")
        .arg(escaped(heading), rows);
}

QString seconds(quint16 word)
{
    // The word counts hundredths of a second, so 150 is passed as 1.5. trimmed removes any
    // surrounding whitespace from the text.
    return secondsText(word / 100.0, SettingTexts::TimeUnit).trimmed();
}

QString roleText(const ConfigWords &image)
{
    // The master bit in the config bits word decides the role. Otherwise the Station word fills
    // CaptionSlave, so a Station word of 2 gives that caption with 2.
    if (image[Word::ConfigBits] & MasterBit)
        return SettingTexts::CaptionMaster.chopped(1);
    return SettingTexts::CaptionSlave.arg(image[Word::Station]);
}

QString extensionText(quint16 word)
{
    // The five texts are indexed by extensionGroupsShown, whose result must stay within 0 to 4.
    const QString choices[5] = {SettingTexts::Dig0, SettingTexts::Dig8, SettingTexts::Dig16, SettingTexts::Dig24,
                                SettingTexts::Dig32};
    return choices[extensionGroupsShown(word)];
}

// By default the table covers outputs 1 to OutputCount. A station page calls it twice, once for
// each half.
QString outputTable(const DigTable &outputs, int first = 1, int last = OutputCount)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
    for (const QString &heading : SettingTexts::OutputColumns)
        html += QStringLiteral("<th>%1</th>").arg(escaped(heading));
    html += QStringLiteral("</tr>\n");
    for (int number = first; number <= last; ++number) {
        // The result of digEntry is dereferenced without a check, so every number from first to
        // last must be a valid output number.
        const OutputRowTexts texts = outputRowTexts(*digEntry(outputs, number));
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
                    .arg(escaped(outputName(number)), escaped(texts.source), escaped(texts.content),
                         escaped(texts.fault), escaped(texts.inversion));
    }
    return html + QStringLiteral("</table>\n");
}

} // namespace

QString reportDocumentHtml(const QString &title, const QString &body)
{
    // Only the title is escaped; the body is inserted as the HTML it already is.
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>\n").arg(escaped(title))
        + body + QStringLiteral("</body></html>\n");
}

QString configReportHtml(const ReportInput &input)
{
    return reportDocumentHtml(Texts::Title + QStringLiteral(" – ") + Texts::Subtitle, configReportBody(input));
}

QString configReportBody(const ReportInput &input, bool stationPage)
{
    const ConfigWords &image = input.image;
    // An empty subtitle falls back to the default subtitle.
    const QString subtitle = input.subtitle.isEmpty() ? Texts::Subtitle : input.subtitle;
    // %1 is either empty or a style that starts a new printed page before this heading, as used
    // for station pages.
    QString html = QStringLiteral("<h1%1>%2</h1>\n<h2>%3</h2>\n")
                       .arg(stationPage ? QStringLiteral(" style=\"page-break-before: always\"") : QString(),
                            escaped(Texts::Title), escaped(subtitle));
    // An empty file name shows the not-saved text. The date is written as day, month and
    // four-digit year, separated by dots.
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">\n%1%2</table>\n")
                .arg(row(Texts::File, input.fileName.isEmpty() ? Texts::NoFile : input.fileName),
                     row(Texts::Date, input.date.toString(QStringLiteral("dd.MM.yyyy"))));

    if (input.module) {
        html += section(Texts::Module, row(SettingTexts::CaptionFirmware.trimmed(), input.module->firmware)
                                           + row(SettingTexts::CaptionSerial, input.module->serial)
                                           + row(SettingTexts::CaptionKunde, input.module->customer));
    }

    // The partners present: the master always, a slave when it has an address.
    QString stations = row(Texts::Role, roleText(image))
        + row(SettingTexts::CaptionMaster, QString::number(image[Word::MasterAddress]));
    // The slave address words are listed in order, so index i is slave i+1. A zero address means
    // the slave is absent and it gets no row.
    const int slaveWords[4] = {Word::Slave1Address, Word::Slave2Address, Word::Slave3Address, Word::Slave4Address};
    for (int i = 0; i < 4; ++i) {
        if (image[size_t(slaveWords[i])] != 0)
            stations += row(SettingTexts::CaptionSlave.arg(i + 1) + QLatin1Char(':'),
                            QString::number(image[size_t(slaveWords[i])]));
    }
    const QString addresses = section(SettingTexts::Geraeteadressen, stations);
    const QString radio = section(SettingTexts::Funkparameter,
                    row(SettingTexts::CaptionSystemId, QString::number(image[Word::SystemId]))
                        + row(SettingTexts::CaptionKanal, QString::number(image[Word::Channel]))
                        + row(SettingTexts::CaptionLeistung, QString::number(image[Word::Power]))
                        + row(SettingTexts::CaptionZyklus, seconds(image[Word::RadioCycle]))
                        + row(SettingTexts::CaptionTimeout, seconds(image[Word::RadioTimeout])));

    // The RS485 addresses and times are shown only when the RS485 bit is set; otherwise the
    // section shows only "nein".
    const bool rs485 = image[Word::ConfigBits] & Rs485Bit;
    QString rs485Rows = row(SettingTexts::CaptionEinbinden + QLatin1Char(':'), rs485 ? Texts::Yes : Texts::No);
    if (rs485) {
        rs485Rows += row(SettingTexts::CaptionAdresse1, QString::number(image[Word::Rs485Address1]))
            + row(SettingTexts::CaptionAdresse2, QString::number(image[Word::Rs485Address2]))
            + row(SettingTexts::CaptionSendezyk, seconds(image[Word::Rs485Cycle]))
            + row(SettingTexts::CaptionRsTimeout, seconds(image[Word::Rs485Timeout]));
    }
    const QString peripheral = section(SettingTexts::Rs485Peripherie, rs485Rows);
    // The extension section has one row with an empty caption, holding the chosen number of
    // channels.
    const QString extensions = section(SettingTexts::Erweiterungskanaele.chopped(1),
                                       row(QString(), extensionText(image[Word::ExtensionGroups])));
    // A station's page of an installation sets its settings side by side, so the outputs fit
    // below them on the one page.
    if (stationPage)
        html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td valign=\"top\">%1%2</td>"
                               "<td valign=\"top\">%3%4</td></tr></table>\n")
                    .arg(addresses, peripheral, radio, extensions);
    else
        html += addresses + radio + peripheral + extensions;

    html += QStringLiteral("<h3>%1</h3>\n").arg(escaped(SettingTexts::AusgangsZuordnung.chopped(1)));
    // On a station page the outputs are split into two tables side by side. With 36 outputs these
    // are 1 to 18 and 19 to 36.
    if (stationPage)
        html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\"><tr><td valign=\"top\">%1</td><td>&nbsp;&nbsp;</td>"
                               "<td valign=\"top\">%2</td></tr></table>\n")
                    .arg(outputTable(input.outputs, 1, OutputCount / 2),
                         outputTable(input.outputs, OutputCount / 2 + 1, OutputCount));
    else
        html += outputTable(input.outputs);
    // The checksum is computed from the same image the report shows and is written in hex after
    // "0x".
    html += QStringLiteral("<p>%1 %2</p>\n")
                .arg(escaped(Texts::Checksum), QStringLiteral("0x") + hexText(imageChecksum(image), 4));
    return html;
}
