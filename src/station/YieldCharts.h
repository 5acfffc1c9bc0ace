#pragma once

#include "journal/YieldStatistics.h"
#include "station/YieldSeries.h"

#include <QWidget>

// Units per bucket as bars and the first-pass yield as a line above them, drawn with QPainter.
class RateChart : public QWidget
{
    Q_OBJECT
public:
    explicit RateChart(QWidget *parent = nullptr);
    void setSeries(const QList<RateBucket> &buckets, qint64 bucketMs);
    const QList<RateBucket> &series() const { return m_buckets; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<RateBucket> m_buckets;
    qint64 m_bucketMs = 3600000;
};

// The failures by step and reason as horizontal bars, most frequent first.
class FailureChart : public QWidget
{
    Q_OBJECT
public:
    explicit FailureChart(QWidget *parent = nullptr);
    void setFailures(const QList<FailureCount> &failures);
    // The bars' labels, as drawn.
    QStringList labels() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<FailureCount> m_failures;
};
