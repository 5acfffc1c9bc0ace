#pragma once

#include "station/TileLook.h"

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

// One slot's tile, large enough to read from a metre away: name, state, serial number, the
// unit's time, a progress bar while it runs, a start button when the operator starts units.
// A click anywhere on it asks for the slot's log.
class StationTile : public QFrame
{
    Q_OBJECT
public:
    explicit StationTile(QWidget *parent = nullptr);

    void setLook(const TileLook &look);
    const TileLook &look() const { return m_look; }

signals:
    void clicked();
    void startClicked();
    // Painted: what the tile shows is on the screen.
    void drawn();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    TileLook m_look;
    QLabel *m_title;
    QLabel *m_state;
    QLabel *m_detail;
    QLabel *m_serial;
    QLabel *m_time;
    QProgressBar *m_progress;
    QPushButton *m_start;
};
