/*
 * Parses the station's slot assignments ("NAME=PORT", given singly or as a file of lines) and
 * checks a whole list of slots: how many there are, that names are unique and that no two slots
 * reach the same device. Each device is reduced to comparable keys (an adapter serial and a
 * resolved device path). `recordTextProblem` bounds free text that ends up in records.
 */
#include "core/station/SlotPorts.h"

#include "core/link/PortTarget.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

constexpr int MaxTextLength = 200;

} // namespace

// Text of 200 characters passes and 201 fails; any control character, a tab included, is refused.
QString recordTextProblem(const QString &what, const QString &text)
{
    if (text.size() > MaxTextLength)
        return QStringLiteral("%1 is longer than %2 characters").arg(what).arg(MaxTextLength);
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("%1 holds a control character").arg(what);
    }
    return {};
}

SlotPortList parseSlotPort(const QString &text)
{
    SlotPortList list;
    // Only the first '=' splits, so "A=B=C" gives the name "A" and the port "B=C". Without an '='
    // the index is -1, and "=COM3" has it at 0; both are refused as not NAME=PORT.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const SlotPort slot{text.left(eq).trimmed(), text.mid(eq + 1).trimmed()};
    QString portError;
    if (eq <= 0 || slot.name.isEmpty() || slot.port.isEmpty())
        list.error = QStringLiteral("a slot is NAME=PORT, not %1").arg(text);
    else if (const QString bad = recordTextProblem(QStringLiteral("a slot's name"), slot.name); !bad.isEmpty())
        list.error = bad;
    else if (PortTarget::parse(slot.port, &portError).name.isEmpty())
        list.error = QStringLiteral("slot %1: %2").arg(slot.name, portError);
    else
        list.slotPorts << slot;
    return list;
}

SlotPortList parseSlotFile(const QString &text)
{
    SlotPortList list;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Lines are numbered from 1 in the message; blank and '#' lines are skipped, and the first bad
    // line ends the parse.
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const SlotPortList one = parseSlotPort(line);
        if (!one.error.isEmpty()) {
            list.error = QStringLiteral("line %1: %2").arg(i + 1).arg(one.error);
            return list;
        }
        list.slotPorts += one.slotPorts;
    }
    return list;
}

// A port that does not parse has no keys. An adapter gives "usb:" with its serial in upper case,
// so case differences in the serial still collide.
QStringList deviceKeys(const QString &port)
{
    QString error;
    const PortTarget target = PortTarget::parse(port, &error);
    if (target.name.isEmpty())
        return {};
    QStringList keys;
    if (target.kind == PortTarget::Kind::Adapter)
        keys << QStringLiteral("usb:") + target.serial.toUpper();
    if (!target.device.isEmpty()) {
        // A link (by-path, by-id) and its device are one; a device not there yet is its path.
        const QFileInfo info(target.device);
        const QString canonical = info.canonicalFilePath();
        keys << (canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    }
    return keys;
}

QString slotListProblem(const QList<SlotPort> &slotPorts)
{
    if (slotPorts.size() > MaxStationSlots)
        return QStringLiteral("a station runs at most %1 slots").arg(MaxStationSlots);
    QSet<QString> names;
    QHash<QString, QString> owner; // device key -> slot
    for (const SlotPort &slot : slotPorts) {
        // Names are compared case-folded, so "Slot1" and "slot1" count as the same slot.
        if (names.contains(slot.name.toCaseFolded()))
            return QStringLiteral("two slots are named %1").arg(slot.name);
        names.insert(slot.name.toCaseFolded());
        // Any shared key, such as the same serial or the same resolved device path, makes the two
        // slots one device.
        for (const QString &key : deviceKeys(slot.port)) {
            if (const auto it = owner.constFind(key); it != owner.cend())
                return QStringLiteral("the slots %1 and %2 lead to the same device (%3)").arg(*it, slot.name, key);
            owner.insert(key, slot.name);
        }
    }
    return {};
}
