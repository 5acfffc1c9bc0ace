/*
 * Simulates the module's application firmware: it parses request frames out of the incoming bytes,
 * answers each with a checksummed reply frame, keeps the configuration image and hands the stream
 * to the bootloader once the boot command is taken. receive switches between application and
 * bootloader whenever either starts or ends inside a buffer, so bytes after the switch go to
 * whichever runs next. Across calls it keeps unparsed input, whether a data frame is expected, the
 * carrier flag and counters of rejected frames and boot requests.
 */
#include "ModuleFirmware.h"

#include "ModuleChecksum.h"
#include "RequestParser.h"
#include "core/config/ConsistencyRules.h"
#include "core/link/DeviceConstants.h"
#include "core/outputs/DigTab.h"

#include <utility>

namespace {

constexpr quint8 Start = RequestParser::StartByte;
// The payload copy below starts at byte 2 of the data frame and relies on this length.
static_assert(RequestParser::DataFrameLength == 4 + PayloadBytes);

QByteArray replyFrame(quint8 command, quint8 byte2, quint8 byte3, QByteArrayView payload = {})
{
    // Layout: start byte, command, two bytes, payload, then the 16-bit checksum high byte first;
    // without payload the frame is 6 bytes, the length given for the data frame's reply.
    QByteArray frame;
    frame.reserve(6 + payload.size());
    frame.append(char(Start)).append(char(command)).append(char(byte2)).append(char(byte3));
    frame.append(payload);
    const quint16 sum = ModuleChecksum::of(frame);
    frame.append(char(sum >> 8)).append(char(sum & 0xFF));
    return frame;
}

} // namespace

ModuleFirmware::ModuleFirmware()
{
    setImage(factoryImage());
}

ConfigWords ModuleFirmware::factoryImage()
{
    ConfigWords image{};
    setDefaultWords(image);
    DigTable table;
    setDefaultAssignment(table);
    writeOutputWords(table, image);
    applyConsistencyRules(image);
    image[Word::Counter] = 7;
    image[Word::Day] = 5;
    image[Word::MonthYear] = 0x030D; // March 2013
    image[Word::Serial] = 345;
    image[Word::DateCode] = 1234;
    image[Word::Customer] = 12;
    // Calibration of the analogue input and output: gains in the odd words, offsets below.
    for (int w = Word::CalibrationFirst; w <= Word::CalibrationLast; ++w)
        image[w] = (w % 2 == 0) ? quint16(100 + w) : quint16(16384 + 37 * w);
    // Computed last so it covers every word set above; any new factory value must be set before
    // it.
    image[Word::Checksum] = imageChecksum(image);
    return image;
}

void ModuleFirmware::setImage(const ConfigWords &image)
{
    m_image = image;
    // Every even word keeps only its low byte, each time an image is set: 0x1234 in word 0 becomes
    // 0x0034.
    for (int w = 0; w < ImageWords; w += 2)
        m_image[w] &= 0x00FF;
}

QList<ModuleFirmware::Answer> ModuleFirmware::receive(QByteArrayView bytes)
{
    // Bytes that follow the boot command or the reset frame belong to the program that runs
    // next, however the line happened to deliver them.
    QList<Answer> answers;
    // A copy, so the loop can replace it with whatever the running program leaves over.
    QByteArray pending(bytes.data(), bytes.size());
    while (!pending.isEmpty()) {
        if (m_bootloader.isRunning()) {
            answers += m_bootloader.receive(pending);
            // What the bootloader leaves after it ends goes back to the application on the next
            // pass.
            pending = m_bootloader.takeRest();
        } else {
            answers += receiveApplication(pending);
            // When the boot command started the bootloader, the unparsed input moves to it;
            // otherwise the application has buffered everything and the loop ends.
            pending = m_bootloader.isRunning() ? std::exchange(m_input, QByteArray()) : QByteArray();
        }
    }
    return answers;
}

QList<ModuleFirmware::Answer> ModuleFirmware::receiveApplication(QByteArrayView bytes)
{
    using Step = RequestParser::ApplicationStep;
    m_input.append(bytes);
    QList<Answer> answers;
    for (;;) {
        // m_expectData lets the parser take a data frame right after a '1' request.
        const Step step = RequestParser::parseApplicationStep(m_input, m_expectData);
        if (step.kind == Step::Kind::NeedMore) {
            // The step's consumed bytes are dropped and the rest waits for the next call.
            m_input.remove(0, step.consumed);
            break;
        }
        if (step.kind == Step::Kind::Rejected) {
            ++m_rejectedFrames;
            // A rejected data frame ends the wait for it, so what follows is parsed as a request.
            if (step.dataFrame)
                m_expectData = false;
            m_input.remove(0, step.consumed);
            continue;
        }

        const QByteArrayView frame = step.frame;
        Answer answer;
        if (step.dataFrame) {
            m_expectData = false;
            std::array<quint8, PayloadBytes> payload;
            std::copy_n(reinterpret_cast<const quint8 *>(frame.data()) + 2, PayloadBytes, payload.begin());
            setImage(unpackImage(payload));
            answer = {'3', replyFrame('4', 0, 0), 6};
            answers << answer;
        } else if (answerRequest(frame, answer)) {
            answers << answer;
        }
        m_input.remove(0, step.consumed);
        // Stops after the boot command so receive passes the remaining input to the bootloader.
        if (m_bootloader.isRunning())
            break;
        if (answer.event == Answer::Event::Restarting) {
            // After the restart request, every buffered byte is discarded.
            m_input.clear();
            break;
        }
    }
    return answers;
}

bool ModuleFirmware::answerRequest(QByteArrayView frame, Answer &answer)
{
    const quint8 command = quint8(frame[1]);
    // Any request cancels an awaited data frame: one counts only directly after '1'.
    m_expectData = false;
    answer.request = command;
    switch (command) {
    case '!': {
        std::array<quint8, PayloadBytes> payload;
        packImage(m_image, payload);
        answer.reply = replyFrame(0x22, version[0], version[1],
                                  QByteArrayView(reinterpret_cast<const char *>(payload.data()), PayloadBytes));
        break;
    }
    case '1':
        m_expectData = true;
        answer.reply = replyFrame('2', 0, 0);
        break;
    case 'Q':
        m_carrier = false;
        answer.reply = replyFrame('Q', 0, 0);
        answer.event = Answer::Event::Restarting;
        break;
    case 0x60:
        m_carrier = true;
        answer.reply = replyFrame(0x60, 0, 0);
        break;
    case 'a':
        answer.reply = replyFrame('a', 0, rssi);
        break;
    case 'w':
        for (int i = 0; i < 4; ++i) {
            // All four bytes after the command must match BootGuard; otherwise there is no answer
            // and no bootloader.
            if (quint8(frame[2 + i]) != Device::BootGuard[i])
                return false;
        }
        answer.reply = replyFrame('w', version[0], version[1]);
        answer.event = Answer::Event::BootloaderEntered;
        enterBootloader();
        break;
    default:
        return false; // a command this firmware does not know
    }
    // Measured before the restart chatter is appended, so it covers the reply frame alone.
    answer.frameLength = int(answer.reply.size());
    if (command == 'Q')
        answer.reply.append(resetChatter);
    return true;
}

void ModuleFirmware::powerOff()
{
    // Partial input and flags are dropped; the counters survive a power-off.
    m_input.clear();
    m_expectData = false;
    m_carrier = false;
    m_bootloader.powerOff();
}

void ModuleFirmware::enterBootloader()
{
    ++m_bootRequests;
    m_expectData = false;
    m_carrier = false; // the application, and with it the carrier, stops
    m_bootloader.start();
}
