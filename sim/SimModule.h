#pragma once

#include "ModuleBootloader.h"
#include "ModuleFirmware.h"

#include <QStringView>

#include <array>
#include <optional>
#include <vector>

// Everything a module carries from one fixture to the next: its configuration image, firmware
// version, signal strength and program memory, and whether its application is complete. What
// the simulator around it does (faults, pace, timing) is no part of it.
struct SimModule
{
    ConfigWords image = ModuleFirmware::factoryImage();
    std::array<quint8, 2> version{0x01, 0x28};
    quint8 rssi = 40;
    bool applicationComplete = true;
    std::vector<quint32> programMemory = ModuleBootloader::oldFirmware();

    quint16 serial() const { return image[Word::Serial]; }
    // The image checksum is a plain sum, so it moves with the serial number: a right one
    // stays right, a deliberately wrong one stays wrong by as much as before.
    void setSerial(quint16 serial)
    {
        image[Word::Checksum] = quint16(image[Word::Checksum] + serial - image[Word::Serial]);
        image[Word::Serial] = serial;
    }

    // "HH.HH", two hex bytes such as 01.28.
    static std::optional<std::array<quint8, 2>> parseVersion(QStringView text)
    {
        const qsizetype point = text.indexOf(u'.');
        if (point < 0)
            return std::nullopt;
        bool ok1 = false, ok2 = false;
        const uint major = text.left(point).toUInt(&ok1, 16), minor = text.mid(point + 1).toUInt(&ok2, 16);
        if (!ok1 || !ok2 || major > 0xFF || minor > 0xFF)
            return std::nullopt;
        return std::array<quint8, 2>{quint8(major), quint8(minor)};
    }
};
