#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A station's slots as the user names them: a slot's name and the port of its fixture (as
// --port takes it: COMn, a device path, usb:SERIAL).
struct SlotPort
{
    QString name;
    QString port;
    friend bool operator==(const SlotPort &, const SlotPort &) = default;
};

struct SlotPortList
{
    QList<SlotPort> slotPorts;
    QString error; // the first problem; empty when the list is good
};

// One "NAME=PORT" as --slot takes it; the error names what is wrong.
SlotPortList parseSlotPort(const QString &text);

// A station's own file of slots on this PC: one "NAME=PORT" per line; blank lines and lines
// beginning with # are skipped. The first bad line is the error, with its number.
SlotPortList parseSlotFile(const QString &text);

// Why the slots cannot run together: a name twice, more than a station runs, or two slots that
// lead to one device. Empty when they can.
QString slotListProblem(const QList<SlotPort> &slotPorts);

// What makes two ports one device: its canonical path (a /dev/serial/by-path link and the
// /dev/ttyUSB0 it points to give the same), an adapter's serial number. Empty when the port
// names none.
QStringList deviceKeys(const QString &port);

inline constexpr int MaxStationSlots = 64;

// A name or text that goes into every record (a slot, the station, the operator, the work
// order) must be printable and of a sensible length: why `text` is not; empty when it is.
QString recordTextProblem(const QString &what, const QString &text);
