/*
 * Draws the yield dialog's two charts with QPainter; each setter stores its data and asks for a
 * repaint. RateChart scales bars to units per hour and lays the first-pass yield over them as a
 * line on a 0 to 100 % axis. FailureChart turns each failure count into a label and draws up to
 * ten as horizontal bars. Both draw the no-units text when there is nothing to show.
 */
#include "station/YieldCharts.h"

#include "station/StationTexts.h"
#include "station/TileLook.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int Margin = 40;

void drawEmpty(QPainter &painter, const QRect &area)
{
    painter.setPen(Qt::darkGray);
    painter.drawText(area, Qt::AlignCenter, StationTexts::NoUnits);
}

} // namespace

RateChart::RateChart(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(480, 220);
}

void RateChart::setSeries(const QList<RateBucket> &buckets, qint64 bucketMs)
{
    m_buckets = buckets;
    m_bucketMs = bucketMs;
    update();
}

void RateChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    // The plot leaves Margin on each side for axis labels, 12 px at the top, and 28 px at the
    // bottom for the times.
    const QRect plot = rect().adjusted(Margin, 12, -Margin, -28);
    painter.setPen(Qt::black);
    painter.drawRect(plot);
    int most = 0;
    for (const RateBucket &b : m_buckets)
        most = std::max(most, b.units);
    // Also taken when every bucket holds zero units.
    if (m_buckets.isEmpty() || most == 0) {
        drawEmpty(painter, plot);
        return;
    }
    // Bars are in units per hour, so day buckets read on the same scale as hour buckets. For
    // example, a day bucket of 48 units gives hours = 24 and 2 units per hour. The top of the axis
    // is the highest such rate, at least 1.
    const double hours = double(m_bucketMs) / 3600000.0;
    const double top = std::max(1.0, double(most) / hours); // units per hour at the top
    const double slot = double(plot.width()) / double(m_buckets.size());
    painter.drawText(QRect(0, plot.top(), Margin - 4, 16), Qt::AlignRight, QString::number(top, 'f', 0));
    painter.drawText(QRect(plot.right() + 4, plot.top(), Margin, 16), Qt::AlignLeft, QStringLiteral("100 %"));
    painter.drawText(QRect(0, plot.bottom() - 16, Margin - 4, 16), Qt::AlignRight, QStringLiteral("0"));
    painter.drawText(QRect(plot.right() + 4, plot.bottom() - 16, Margin, 16), Qt::AlignLeft, QStringLiteral("0 %"));

    QPainterPath yield;
    bool started = false;
    // Times go under every (size / 8)th bar: with 24 buckets, every third bar; with fewer than 16,
    // every bar.
    for (qsizetype i = 0; i < m_buckets.size(); ++i) {
        const RateBucket &b = m_buckets[i];
        const double x = plot.left() + slot * double(i);
        const double height = double(plot.height()) * (double(b.units) / hours) / top;
        // Each bar fills the middle 70 % of its slot, leaving 15 % on either side.
        painter.fillRect(QRectF(x + slot * 0.15, plot.bottom() - height, slot * 0.7, height), QColor(0x42, 0x85, 0xF4));
        if (b.firstAttempts > 0) {
            // The point's height is firstPassed over firstAttempts, from 0 % at the bottom edge to
            // 100 % at the top: 9 of 12 sits three quarters up. Buckets without first attempts get
            // no point, and the line joins their neighbours directly.
            const QPointF point(x + slot / 2, plot.bottom() - plot.height() * double(b.firstPassed) / b.firstAttempts);
            started ? yield.lineTo(point) : yield.moveTo(point);
            started = true;
            painter.setBrush(TileColours::Pass.darker(130));
            painter.drawEllipse(point, 3, 3);
        }
        // A time under every other bar is enough to read the axis.
        if (i % std::max<qsizetype>(1, m_buckets.size() / 8) == 0)
            painter.drawText(QRectF(x, plot.bottom() + 4, slot * 2, 20), Qt::AlignLeft,
                             QDateTime::fromMSecsSinceEpoch(b.startMs).toString(QStringLiteral("HH:mm")));
    }
    // The brush is cleared so the yield path is only stroked, not filled.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(TileColours::Pass.darker(130), 2));
    painter.drawPath(yield);
}

FailureChart::FailureChart(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(480, 180);
}

void FailureChart::setFailures(const QList<FailureCount> &failures)
{
    m_failures = failures;
    update();
}

QStringList FailureChart::labels() const
{
    QStringList list;
    for (const FailureCount &f : m_failures) {
        // A step name that the enum does not know shows a dash.
        const std::optional<UnitStep> step = unitStepNamed(f.step);
        list << QStringLiteral("%1 – %2 (%3)")
                    .arg(step ? stepText(*step) : QStringLiteral("–"), reasonText(f.reasonCode, f.reasonText))
                    .arg(f.count);
    }
    return list;
}

void FailureChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect area = rect().adjusted(8, 8, -8, -8);
    if (m_failures.isEmpty()) {
        drawEmpty(painter, area);
        return;
    }
    const QStringList names = labels();
    // At most ten rows are drawn. Each row's height is the area divided by the row count, kept
    // between 18 and 32 px.
    const int rows = int(std::min<qsizetype>(m_failures.size(), 10));
    const int rowHeight = std::clamp(area.height() / rows, 18, 32);
    const int labelWidth = area.width() / 2;
    // Bar lengths are scaled to the first entry, so the list must come most frequent first. With a
    // first count of 20, a count of 5 fills a quarter of the right half. max(1, most) keeps a zero
    // count from dividing by zero.
    const int most = m_failures.first().count;
    for (int i = 0; i < rows; ++i) {
        const int y = area.top() + i * rowHeight;
        painter.setPen(Qt::black);
        painter.drawText(QRect(area.left(), y, labelWidth - 6, rowHeight), Qt::AlignRight | Qt::AlignVCenter, names[i]);
        const int width = (area.width() - labelWidth) * m_failures[i].count / std::max(1, most);
        painter.fillRect(QRect(area.left() + labelWidth, y + 3, width, rowHeight - 6), TileColours::Fail);
    }
}
