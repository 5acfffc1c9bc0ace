/*
 * Builds one slot's tile from five labels, a progress bar and a start button, all stacked
 * vertically with the serial and time sharing the bottom row. setLook is the only way its content
 * changes. It copies every field of a TileLook onto the widgets and keeps the look, so callers can
 * compare before redrawing. Mouse presses, the start button and each repaint are passed on as
 * signals.
 */
#include "station/StationTile.h"

#include "station/StationTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates a word-wrapped label with its own point size and weight, parented so Qt deletes it with
// the tile.
QLabel *label(int pointSize, bool bold, QWidget *parent)
{
    auto *l = new QLabel(parent);
    QFont font = l->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    l->setFont(font);
    l->setWordWrap(true);
    return l;
}

} // namespace

// The members are built in the order the class declares them, each a child of the tile, so they go
// when the tile goes.
StationTile::StationTile(QWidget *parent)
    : QFrame(parent)
    , m_title(label(16, true, this))
    , m_state(label(20, true, this))
    , m_detail(label(14, false, this))
    , m_serial(label(13, false, this))
    , m_time(label(13, false, this))
    , m_progress(new QProgressBar(this))
    , m_start(new QPushButton(StationTexts::Start, this))
{
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    setAutoFillBackground(true);
    setMinimumSize(260, 190);
    m_title->setObjectName(QStringLiteral("title"));
    m_state->setObjectName(QStringLiteral("state"));
    m_detail->setObjectName(QStringLiteral("detail"));
    m_serial->setObjectName(QStringLiteral("serial"));
    m_time->setObjectName(QStringLiteral("time"));
    m_progress->setObjectName(QStringLiteral("progress"));
    m_start->setObjectName(QStringLiteral("start"));
    // The range matches TileLook's percent, so a value of 100 fills the bar.
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    QFont big = m_start->font();
    big.setPointSize(14);
    m_start->setFont(big);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_serial, 1);
    bottom->addWidget(m_time);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_state, 1);
    layout->addWidget(m_detail);
    layout->addWidget(m_progress);
    layout->addWidget(m_start);
    layout->addLayout(bottom);
    connect(m_start, &QPushButton::clicked, this, &StationTile::startClicked);
    // An empty look gives every label empty text and hides the progress bar and button until the
    // window sets a real look.
    setLook({});
}

void StationTile::setLook(const TileLook &look)
{
    m_look = look;
    m_title->setText(look.title);
    m_state->setText(look.state);
    m_detail->setText(look.detail);
    // The detail line takes no room in the layout when it has nothing to show.
    m_detail->setVisible(!look.detail.isEmpty());
    m_serial->setText(look.serial);
    m_time->setText(look.time);
    m_progress->setVisible(look.progressVisible);
    m_progress->setValue(look.percent);
    m_start->setVisible(look.startButton);
    // Auto-fill paints the Window colour as the background. Text is forced to black so it stays
    // readable on every state colour.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, look.background);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    update();
}

void StationTile::mousePressEvent(QMouseEvent *event)
{
    // Any left press on the tile itself or a label asks for the log. The base handler still runs
    // afterwards.
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QFrame::mousePressEvent(event);
}

void StationTile::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // Emitted after the frame's own painting, on each paint event of the tile.
    emit drawn();
}
