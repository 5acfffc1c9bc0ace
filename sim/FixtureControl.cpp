/*
 * Reads command lines from a file descriptor as they arrive, splits them at newlines and answers
 * each with one line written and flushed to the answers stream. onReadable buffers the bytes and
 * refuses over-long lines once; execute dispatches "in", "out" and "back", which act on the
 * simulator through takeOut and putIn. The module last taken out is kept so "back" can reinsert
 * it, while "in" builds a fresh module from the base given at construction.
 */
#include "FixtureControl.h"

#include "ModuleSimulator.h"

#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <unistd.h>

FixtureControl::FixtureControl(ModuleSimulator &sim, SimModule base, int inputFd, std::FILE *answers,
                               QObject *parent)
    : QObject(parent)
    , m_sim(sim)
    , m_base(std::move(base))
    , m_fd(inputFd)
    , m_answers(answers)
{
    // Parented to this object, so it is deleted with it; it fires whenever the descriptor has
    // something to read.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FixtureControl::onReadable);
}

FixtureControl::~FixtureControl() = default;

QString FixtureControl::helpText()
{
    return QStringLiteral(
        "  out                  the module is taken out of its fixture: the line stays open, nothing answers\n"
        "  in [serial=N] [firmware=HH.HH] [incomplete]\n"
        "                       a new module is put in: the first one's configuration with serial number N\n"
        "                       (0..65535, default the first one's), that firmware version (default the\n"
        "                       first one's), the factory's program memory and a complete application\n"
        "                       unless 'incomplete' (it then starts in its bootloader, counting down)\n"
        "  back                 the module last taken out is put back as it was\n");
}

void FixtureControl::onReadable()
{
    // One read per wake-up: the notifier says there is something, so it does not block.
    char buffer[4096];
    const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
    // Interrupted or nothing there after all: the notifier stays enabled and a later wake-up reads
    // again.
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // A read of zero bytes is the end of the input; a negative one is a real failure.
    if (got <= 0) {
        // The input ended (or failed): the fixture stays as it is, and we stop listening.
        m_notifier->setEnabled(false);
        return;
    }
    // Bytes are appended before splitting, so a command that arrives in two reads is joined into
    // one line.
    m_pending.append(buffer, got);
    for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0;) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        // The tail of a line whose start was dropped below is discarded without an answer.
        // Example: 1500 bytes with no newline are cleared and refused once; a next read
        // "xyz\nout\n" skips "xyz" and runs "out".
        if (std::exchange(m_skippingLongLine, false))
            continue; // the end of a line already refused
        // A complete line over MaxLineBytes that came in one read is refused without being run.
        const QString reply = line.size() > MaxLineBytes ? tooLong() : execute(QString::fromUtf8(line));
        if (!reply.isEmpty())
            answer(reply);
    }
    // Nobody types a kilobyte of command: refused once, and kept out of memory until its end.
    if (m_pending.size() > MaxLineBytes) {
        // Only an unfinished line is left here, so clearing drops nothing else; the exchange
        // answers once however many reads the line still spans.
        m_pending.clear();
        if (!std::exchange(m_skippingLongLine, true))
            answer(tooLong());
    }
}

QString FixtureControl::tooLong()
{
    return QStringLiteral("error line longer than %1 bytes").arg(MaxLineBytes);
}

void FixtureControl::answer(const QString &text)
{
    // Flushed at once so a script waiting on a pipe sees each answer without delay.
    std::fprintf(m_answers, "%s\n", text.toUtf8().constData());
    std::fflush(m_answers);
}

QString FixtureControl::execute(QStringView line)
{
    // Built once; with SkipEmptyParts, leading, trailing and repeated blanks yield no empty words,
    // so "  out  " is just ["out"].
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = line.toString().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString &command = words.first();
    if (command == u"in")
        return putIn(words.mid(1));
    if (command != u"out" && command != u"back")
        return QStringLiteral("error unknown command '%1' (out, in, back)").arg(command.left(40));
    if (words.size() > 1)
        return QStringLiteral("error %1 takes no arguments").arg(command);
    if (command == u"back")
        return putBack();
    // Empty when no module is in the fixture.
    std::optional<SimModule> module = m_sim.takeOut();
    if (!module)
        return QStringLiteral("error out: the fixture is empty");
    // Replaces any module taken out earlier, so "back" only returns the latest.
    m_takenOut = std::move(module);
    return QStringLiteral("ok out ") + describe(*m_takenOut);
}

QString FixtureControl::putIn(const QStringList &words)
{
    if (m_sim.isModulePresent())
        return QStringLiteral("error in: a module is in the fixture (out first)");
    // Starts from the base with the factory's program memory and a complete application; the words
    // then override these left to right, and the first bad word refuses the whole command with
    // nothing put in.
    SimModule module = m_base;
    module.programMemory = ModuleBootloader::oldFirmware();
    module.applicationComplete = true;
    for (const QString &word : words) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        const QStringView key = QStringView(word).left(eq < 0 ? word.size() : eq);
        const QStringView value = eq < 0 ? QStringView() : QStringView(word).mid(eq + 1);
        // eq > 0 needs a key before '=': a bare "serial" and "=5" both end as unknown words.
        if (key == u"serial" && eq > 0) {
            bool ok = false;
            const uint serial = value.toUInt(&ok);
            // An empty value fails toUInt; 65536 and above are refused.
            if (!ok || serial > 0xFFFF)
                return QStringLiteral("error in: serial wants a number 0..65535");
            module.setSerial(quint16(serial));
        } else if (key == u"firmware" && eq > 0) {
            const auto version = SimModule::parseVersion(value);
            if (!version)
                return QStringLiteral("error in: firmware wants two hex bytes such as 01.28");
            module.version = *version;
        } else if (word == u"incomplete") {
            module.applicationComplete = false;
        } else {
            return QStringLiteral("error in: unknown word '%1' (serial=N, firmware=HH.HH, incomplete)")
                .arg(word.left(40));
        }
    }
    m_sim.putIn(module);
    return QStringLiteral("ok in ") + describe(module);
}

QString FixtureControl::putBack()
{
    if (m_sim.isModulePresent())
        return QStringLiteral("error back: a module is in the fixture (out first)");
    if (!m_takenOut)
        return QStringLiteral("error back: no module was taken out");
    // The module goes back exactly as it was taken out.
    m_sim.putIn(*m_takenOut);
    // It cannot be put back twice: it is in the fixture now.
    return QStringLiteral("ok back ") + describe(*std::exchange(m_takenOut, std::nullopt));
}

QString FixtureControl::describe(const SimModule &module)
{
    // Version bytes print as uppercase hex, so {0x01, 0x28} gives "firmware=01.28".
    return QString::asprintf("serial=%u firmware=%02X.%02X%s", uint(module.serial()), uint(module.version[0]),
                             uint(module.version[1]), module.applicationComplete ? "" : " incomplete");
}
