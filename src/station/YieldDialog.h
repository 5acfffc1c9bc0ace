#pragma once

#include "core/station/UnitRecord.h"
#include "journal/YieldStatistics.h"

#include <QDialog>

class FailureChart;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class RateChart;
class UserInteraction;

// The yield page: units per hour and first-pass yield over the last shift, the day or a chosen
// period, the failures by step and reason, and the exports, all from the journal. The journal
// is read on a thread of its own: the window never waits for the database.
class YieldDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Period { Shift, Day, Chosen };

    YieldDialog(const QString &journalLocation, UserInteraction &ui, QWidget *parent = nullptr);

    void setPeriod(Period period);
    // Reads the journal anew for the period chosen.
    void refresh();

    const RateChart &rateChart() const { return *m_rate; }
    const FailureChart &failureChart() const { return *m_failures; }
    QString summary() const;
    QString stationSummary() const;
    QString status() const;
    bool isLoading() const { return m_loading; }

signals:
    void loaded();
    void exported();

private:
    enum class Export { Csv, JsonLines, Junit };
    void periodBounds(qint64 *startMs, qint64 *endMs) const;
    void onRead(const std::optional<QList<UnitRecord>> &records, const QString &error, qint64 startMs, qint64 endMs);
    void exportAs(Export format);

    QString m_location;
    UserInteraction &m_ui;
    QComboBox *m_period;
    QDateTimeEdit *m_from;
    QDateTimeEdit *m_to;
    QPushButton *m_refresh;
    QLabel *m_summary;
    QLabel *m_stations; // a line per station of the line
    QLabel *m_status;
    RateChart *m_rate;
    FailureChart *m_failures;
    QList<QPushButton *> m_exports;
    QList<UnitRecord> m_records; // of the period shown
    bool m_loading = false;
    quint64 m_readsAsked = 0;
};
