/*
 * Shows the yield of the journal's units over a period, and saves those units as CSV, JSON Lines
 * or JUnit XML. Choosing a period, or pressing refresh, calls refresh. refresh works out the
 * bounds, reads the journal on another thread, and hands the latest answer back to onRead. onRead
 * keeps the units that began before the end, then fills the summary, the per-station lines and
 * both charts, and enables the exports. exportAs saves a copy of those units, also off this
 * thread, and both paths end by emitting loaded or exported.
 */
#include "station/YieldDialog.h"

#include "core/files/WholeFileSave.h"
#include "journal/CsvExport.h"
#include "journal/JournalReading.h"
#include "journal/JunitExport.h"
#include "journal/OpenHtfExport.h"
#include "station/OffThread.h"
#include "station/StationTexts.h"
#include "station/YieldCharts.h"
#include "ui/common/UserInteraction.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qint64 HourMs = 3600000;

// A share of 0.953 reads 95.3 %.
QString percent(double share) { return QString::number(share * 100.0, 'f', 1) + QStringLiteral(" %"); }

} // namespace

YieldDialog::YieldDialog(const QString &journalLocation, UserInteraction &ui, QWidget *parent)
    : QDialog(parent)
    , m_location(journalLocation)
    , m_ui(ui)
    , m_period(new QComboBox(this))
    , m_from(new QDateTimeEdit(this))
    , m_to(new QDateTimeEdit(this))
    , m_refresh(new QPushButton(StationTexts::Refresh, this))
    , m_summary(new QLabel(this))
    , m_stations(new QLabel(this))
    , m_status(new QLabel(this))
    , m_rate(new RateChart(this))
    , m_failures(new FailureChart(this))
{
    setWindowTitle(StationTexts::YieldTitle);
    m_period->setObjectName(QStringLiteral("period"));
    m_from->setObjectName(QStringLiteral("periodFrom"));
    m_to->setObjectName(QStringLiteral("periodTo"));
    m_summary->setObjectName(QStringLiteral("summary"));
    m_status->setObjectName(QStringLiteral("status"));
    // The item order must match Period, because the combo index is cast to and from Period.
    m_period->addItems({StationTexts::PeriodShift, StationTexts::PeriodDay, StationTexts::PeriodChosen});
    const QDateTime now = QDateTime::currentDateTime();
    // The chosen period starts as the last seven days. Its edits stay disabled until that period
    // is picked.
    m_from->setDateTime(now.addDays(-7));
    m_to->setDateTime(now);
    for (QDateTimeEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        edit->setEnabled(false);
    }
    auto *choose = new QHBoxLayout;
    choose->addWidget(m_period);
    choose->addWidget(new QLabel(StationTexts::PeriodFrom, this));
    choose->addWidget(m_from);
    choose->addWidget(new QLabel(StationTexts::PeriodTo, this));
    choose->addWidget(m_to);
    choose->addWidget(m_refresh);
    choose->addStretch();
    auto *exports = new QHBoxLayout;
    const QList<std::pair<QString, Export>> formats = {{StationTexts::ExportCsv, Export::Csv},
                                                       {StationTexts::ExportJsonLines, Export::JsonLines},
                                                       {StationTexts::ExportJunit, Export::Junit}};
    for (const auto &[text, format] : formats) {
        auto *button = new QPushButton(text, this);
        // Each button captures its own format, so all three share exportAs.
        connect(button, &QPushButton::clicked, this, [this, format] { exportAs(format); });
        exports->addWidget(button);
        m_exports << button;
    }
    exports->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choose);
    layout->addWidget(m_summary);
    layout->addWidget(m_stations);
    layout->addWidget(new QLabel(StationTexts::ChartRate, this));
    layout->addWidget(m_rate, 2);
    layout->addWidget(new QLabel(StationTexts::ChartFailures, this));
    layout->addWidget(m_failures, 1);
    layout->addLayout(exports);
    layout->addWidget(m_status);
    resize(900, 640);

    connect(m_period, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_from->setEnabled(index == int(Period::Chosen));
        m_to->setEnabled(index == int(Period::Chosen));
        refresh();
    });
    connect(m_refresh, &QPushButton::clicked, this, &YieldDialog::refresh);
}

// Selecting the index that is already current emits no currentIndexChanged, so that case refreshes
// directly.
void YieldDialog::setPeriod(Period period)
{
    if (m_period->currentIndex() == int(period))
        refresh();
    else
        m_period->setCurrentIndex(int(period));
}

void YieldDialog::periodBounds(qint64 *startMs, qint64 *endMs) const
{
    const QDateTime now = QDateTime::currentDateTime();
    *endMs = now.toMSecsSinceEpoch();
    switch (Period(m_period->currentIndex())) {
    // A shift is the last eight hours; a day runs from local midnight until now.
    case Period::Shift: *startMs = *endMs - 8 * HourMs; break;
    case Period::Day: *startMs = now.date().startOfDay().toMSecsSinceEpoch(); break;
    // The end is kept at least one minute after the start, so an end set before the start still
    // gives a one-minute period.
    case Period::Chosen:
        *startMs = m_from->dateTime().toMSecsSinceEpoch();
        *endMs = std::max(*startMs + 60000, m_to->dateTime().toMSecsSinceEpoch());
        break;
    }
}

void YieldDialog::refresh()
{
    qint64 startMs = 0, endMs = 0;
    periodBounds(&startMs, &endMs);
    // The export buttons are re-enabled only by a successful read. After a refused read they stay
    // off.
    m_loading = true;
    m_status->setText(StationTexts::Loading);
    for (QPushButton *button : std::as_const(m_exports))
        button->setEnabled(false);
    using Read = std::pair<std::optional<QList<UnitRecord>>, QString>;
    const QString location = m_location;
    // Each read takes the next number from m_readsAsked when it is asked. Only the read whose
    // number is still the latest reaches onRead. If reads 3 and 4 are both pending, the answer to
    // 3 is dropped, whichever arrives first.
    runOffThread<Read>(
        this,
        [location, startMs] {
            QString error;
            // The reader is given only the start; units past the end are dropped in onRead.
            std::optional<QList<UnitRecord>> records = JournalReading::readJournal(location, startMs, &error);
            return Read{records, error};
        },
        [this, startMs, endMs, asked = ++m_readsAsked](Read read) {
            // A read asked for before the last one shows a period no longer chosen.
            if (asked == m_readsAsked)
                onRead(read.first, read.second, startMs, endMs);
        });
}

void YieldDialog::onRead(const std::optional<QList<UnitRecord>> &records, const QString &error, qint64 startMs,
                         qint64 endMs)
{
    m_loading = false;
    // A refused read shows only the error and leaves the previous units, summary and charts in
    // place.
    if (!records) {
        m_status->setText(StationTexts::JournalRefused.arg(error));
        emit loaded();
        return;
    }
    m_records.clear();
    for (const UnitRecord &r : *records) {
        if (r.startMs < endMs)
            m_records << r;
    }
    const YieldStatistics s = yieldStatistics(m_records, YieldPeriod{startMs, endMs});
    // With no modules there is nothing to divide, so both yields show the no-yield text.
    m_summary->setText(StationTexts::YieldSummary.arg(s.units)
                           .arg(s.pass)
                           .arg(s.fail + s.error + s.aborted)
                           .arg(s.modules > 0 ? percent(s.firstPassYield) : StationTexts::NoYield)
                           .arg(s.modules > 0 ? percent(s.finalYield) : StationTexts::NoYield)
                           .arg(s.unitsPerHour, 0, 'f', 1));
    // An hour a bar over a shift or a day; a day a bar over longer periods.
    const qint64 bucket = endMs - startMs <= 48 * HourMs ? HourMs : 24 * HourMs;
    // Bars on whole hours (or days), as a clock shows them.
    const qint64 local = QDateTime::fromMSecsSinceEpoch(startMs).offsetFromUtc() * 1000LL;
    // With the clock one hour ahead of UTC and a start at 10:20 local, (startMs + local) % HourMs
    // is 20 minutes. The first bar then begins at 10:00 local; with day buckets it begins at local
    // midnight.
    const qint64 firstBar = startMs - (startMs + local) % bucket;
    QStringList stations;
    for (const StationCount &c : s.stationCounts)
        stations << StationTexts::StationYield.arg(c.station)
                        .arg(c.units)
                        .arg(c.pass)
                        .arg(c.modules > 0 ? percent(c.firstPassYield) : StationTexts::NoYield)
                        .arg(c.modules > 0 ? percent(c.finalYield) : StationTexts::NoYield);
    // One station says nothing the summary does not.
    m_stations->setText(stations.size() > 1 ? stations.join(QLatin1Char('\n')) : QString());
    m_stations->setVisible(stations.size() > 1);
    // The chart gets the same bucket length, which it uses to turn counts into units per hour.
    m_rate->setSeries(rateSeries(m_records, firstBar, endMs, bucket), bucket);
    m_failures->setFailures(s.failures);
    m_status->clear();
    for (QPushButton *button : std::as_const(m_exports))
        button->setEnabled(!m_records.isEmpty());
    emit loaded();
}

void YieldDialog::exportAs(Export format)
{
    static const QList<std::tuple<Export, QString, QString>> kinds = {
        {Export::Csv, QStringLiteral("CSV (*.csv)|*.csv"), QStringLiteral("csv")},
        {Export::JsonLines, QStringLiteral("JSON Lines (*.jsonl)|*.jsonl"), QStringLiteral("jsonl")},
        {Export::Junit, QStringLiteral("JUnit XML (*.xml)|*.xml"), QStringLiteral("xml")},
    };
    FileDialogRequest request;
    // The format picks the dialog's filter, default extension and proposed name, such as
    // einheiten.csv.
    for (const auto &[kind, filter, extension] : kinds) {
        if (kind == format) {
            request.filter = filter;
            request.defaultExtension = extension;
            request.initialName = QStringLiteral("einheiten.") + extension;
        }
    }
    request.title = StationTexts::YieldTitle;
    const QString path = m_ui.askSaveFileName(request);
    // An empty path means no file was chosen, so nothing is saved.
    if (path.isEmpty())
        return;
    // The worker gets its own copy of the units, so a refresh during the save does not change what
    // is written. The count reported afterwards is the size of this copy.
    const QList<UnitRecord> records = m_records;
    using Saved = std::pair<bool, QString>;
    runOffThread<Saved>(
        this,
        [records, format, path] {
            // Any format other than CSV or JSON Lines is written as JUnit XML.
            const QByteArray bytes = format == Export::Csv ? csvTable(records)
                : format == Export::JsonLines             ? openHtfJsonLines(records)
                                                          : junitXml(records);
            QString error;
            const bool saved = saveWholeFile(path, bytes, &error);
            return Saved{saved, error};
        },
        [this, path, count = records.size()](Saved saved) {
            // Success reports the unit count and the path, failure reports the saver's error, and
            // exported is emitted either way.
            m_status->setText(saved.first ? StationTexts::Exported.arg(count).arg(path)
                                          : StationTexts::ExportFailed.arg(saved.second));
            emit exported();
        });
}

// These return the labels' current texts, as onRead last set them.
QString YieldDialog::summary() const { return m_summary->text(); }
QString YieldDialog::status() const { return m_status->text(); }
QString YieldDialog::stationSummary() const { return m_stations->text(); }
