/*
 * Turns a port argument into a PortTarget and builds the not yet opened channel for it. parse
 * accepts COM1..COM4 in any letter case, "usb:" followed by a serial number, or any text with a
 * slash as a device path, and it resolves the device to open. openableChannel builds an
 * AdapterChannel with its own backend for an adapter and a SerialChannel on the resolved device
 * otherwise. openFailure explains a failed open from the same target and the channel's error
 * string.
 */
#include "core/link/PortTarget.h"

#include "core/link/AdapterChannel.h"
#include "core/link/PortNames.h"
#include "core/link/SerialChannel.h"
#include "core/link/SystemAdapterBackend.h"
#include "core/link/LinkTexts.h"

#include <QRegularExpression>

namespace {

const QString UsbPrefix = QStringLiteral("usb:");

} // namespace

PortTarget PortTarget::parse(const QString &text, QString *error)
{
    PortTarget target;
    target.name = text;
    // The pattern is anchored and allows only the digits 1..4: "com3" becomes "COM3". "COM5" does
    // not match, has no slash, and ends in the error branch.
    static const QRegularExpression comPort(QStringLiteral("^COM([1-4])$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = comPort.match(text); match.hasMatch()) {
        target.kind = Kind::ComPort;
        target.name = QStringLiteral("COM") + match.captured(1);
        target.device = systemPortName(target.name);
    } else if (text.startsWith(UsbPrefix, Qt::CaseInsensitive)) {
        target.kind = Kind::Adapter;
        // The prefix matches in any case, so "USB:QVK00042" also yields the serial "QVK00042".
        target.serial = text.mid(UsbPrefix.size());
        if (target.serial.isEmpty()) {
            *error = QStringLiteral("usb: needs the adapter's serial number, e.g. usb:QVK00042");
            return {};
        }
        SystemAdapterBackend adapters;
        // The device is empty when the system lists no adapter with that serial. openFailure
        // relies on this to say that the adapter was not found.
        target.device = adapters.devicePath(target.serial);
    } else if (text.contains(QLatin1Char('/'))) {
        target.kind = Kind::Device;
        target.device = text;
    } else {
        *error = QStringLiteral("not a port: %1 (COM1..COM4, a device path or usb:SERIAL)").arg(text);
        return {};
    }
    return target;
}

PortLine openableChannel(const PortTarget &target)
{
    PortLine line;
    if (target.kind == PortTarget::Kind::Adapter) {
        // The backend is stored in the PortLine because the channel works through a reference to
        // it. PortLine declares `adapters` before `channel`, so the channel is destroyed first.
        line.adapters = std::make_unique<SystemAdapterBackend>();
        auto channel = std::make_unique<AdapterChannel>(*line.adapters);
        channel->setSerialNumber(target.serial);
        line.channel = std::move(channel);
        return line;
    }
    // The device is named already: no further mapping.
    auto channel = std::make_unique<SerialChannel>([](const QString &name) { return name; });
    channel->setPortName(target.device);
    line.channel = std::move(channel);
    return line;
}

QString openFailure(const PortTarget &target, const Channel &channel)
{
    if (target.kind == PortTarget::Kind::Adapter && target.device.isEmpty())
        return LinkTexts::PortError + QStringLiteral(": USB-Adapter %1 nicht gefunden").arg(target.serial);
    const QString reason = channel.errorString();
    // The result is the port error text, the device, and the channel's reason in parentheses,
    // which are left out when the reason is empty.
    return LinkTexts::PortError + QStringLiteral(": ") + target.device
        + (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')'));
}
