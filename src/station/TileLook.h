#pragma once

#include "core/station/StationSlot.h"

#include <QColor>
#include <QString>

// What a slot's tile shows, worked out from the slot's view alone, so the texts and colours
// can be checked without a window.
struct TileLook
{
    QString title;   // the slot's name
    QString state;   // the large line: waiting, running with step and percent, the result
    QString detail;  // the line below it: "Modul entnehmen", the port that is missing
    QString serial;  // "Seriennummer 104711"; empty before a module was read
    QString time;    // the unit's time so far, or its length once it ended; empty without one
    QColor background;
    bool progressVisible = false;
    int percent = 0;
    bool startButton = false; // manual start: the module waits for the operator
    bool operator==(const TileLook &) const = default;
};

// `unitStartMs`: when the running unit began (UTC ms), `nowMs`: the time now.
TileLook tileLook(const SlotView &view, bool manualStart, qint64 unitStartMs, qint64 nowMs);

// The German name of a unit's step, and of the reason a unit failed (by its code).
QString stepText(UnitStep step);
QString reasonText(const QString &reasonCode, const QString &fallback);

// The colours a tile takes.
namespace TileColours {
inline const QColor Idle{0xE0, 0xE0, 0xE0};
inline const QColor Missing{0xBD, 0xBD, 0xBD};
inline const QColor Ready{0xFF, 0xF1, 0x76};
inline const QColor Running{0x90, 0xCA, 0xF9};
inline const QColor Pass{0x66, 0xBB, 0x6A};
inline const QColor Fail{0xEF, 0x53, 0x50};
inline const QColor Aborted{0xFF, 0xA7, 0x26};
} // namespace TileColours
