/*
 * Turns an installation plan into the lines of a plan file and back again. Writing goes through
 * build, which writes the head and then one block per role holding that station's configuration
 * file text, then encode, then saveWholeFile. Reading goes the other way: load reads the file,
 * decode picks the encoding and splits it into lines, and read checks the start line, lets
 * readHead parse the head, and hands each station block to ConfigFile::read. Any defect stops
 * reading with a 1-based line and a reason from PlanTexts, so a plan comes back whole or not at
 * all.
 */
#include "core/plan/PlanFile.h"

#include "core/files/BoundedFile.h"
#include "core/files/ConfigFile.h"
#include "core/files/TextLines.h"
#include "core/files/WholeFileSave.h"
#include "core/plan/PlanTexts.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>

namespace PlanFile {

namespace {
// These are the only head keys. A head line with another key, or with no '=', refuses the file.
const QString FormatKey = QStringLiteral("FORMAT");
const QString NameKey = QStringLiteral("NAME");
const QString CommentKey = QStringLiteral("COMMENT");

// Lines can end in CR LF, a lone CR or a lone LF. CR LF is tried first, so "a\r\nb" gives two
// lines and not an empty one between them. A final line end leaves an empty last element.
QStringList textLines(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

ReadResult refused(int line, const QString &reason)
{
    ReadResult result;
    result.line = line;
    result.reason = reason;
    return result;
}

// The head's entries, up to "<<ANLAGE"; `next` is left on the line after it.
std::optional<ReadResult> readHead(const QStringList &lines, qsizetype &next, InstallationPlan &plan)
{
    bool formatSeen = false;
    bool nameSeen = false;
    QStringList comment;
    for (next = 1; next < lines.size(); ++next) {
        const QString &line = lines[next];
        const int number = int(next + 1);
        // Returning nullopt means the head was accepted, and `next` now points past "<<ANLAGE" to
        // the first body line. FORMAT is required, but NAME is not; without it plan.name stays as
        // constructed.
        if (line == HeadEnd) {
            ++next;
            if (!formatSeen)
                return refused(number, PlanTexts::NoFormat);
            // Repeated COMMENT lines are joined with '\n' in file order. This is the reverse of
            // build, which writes one COMMENT entry per comment line.
            plan.comment = comment.join(QLatin1Char('\n'));
            return std::nullopt;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // Keys are compared exactly, with no trimming or case folding, so "name=x" counts as an
        // unknown entry. The quoted line is cut to 40 characters.
        if (eq < 0 || (key != FormatKey && key != NameKey && key != CommentKey))
            return refused(number, PlanTexts::UnknownEntry.arg(line.left(40)));
        if (key == FormatKey) {
            if (formatSeen)
                return refused(number, PlanTexts::EntryTwice.arg(key));
            formatSeen = true;
            bool ok = false;
            // For example, "1" is accepted, "0" or "x" gives BadFormat, and "2" gives NewerFormat
            // while FormatVersion is 1.
            const int version = value.toInt(&ok);
            if (!ok || version < 1)
                return refused(number, PlanTexts::BadFormat.arg(value.left(20)));
            if (version > FormatVersion)
                return refused(number, PlanTexts::NewerFormat.arg(version).arg(FormatVersion));
        } else if (key == NameKey) {
            if (nameSeen)
                return refused(number, PlanTexts::EntryTwice.arg(key));
            nameSeen = true;
            if (value.size() > NameMaxLength)
                return refused(number, PlanTexts::NameTooLong.arg(NameMaxLength));
            plan.name = value;
        } else {
            comment << value;
        }
    }
    // Reaching this point means no "<<ANLAGE" line was found. The refusal is reported at the last
    // line number.
    return refused(int(lines.size()), PlanTexts::NoHeaderEnd);
}

} // namespace

// A line of 12 fills AtLine with 12 and the reason; a line of 0 gives the reason alone.
QString ReadResult::reasonText() const
{
    return line > 0 ? PlanTexts::AtLine.arg(line).arg(reason) : reason;
}

QStringList build(const InstallationPlan &plan)
{
    // CR and LF in the name become spaces so the name stays on its one NAME line and can be read
    // back.
    QStringList lines{Start, FormatKey + QLatin1Char('=') + QString::number(FormatVersion)};
    lines << NameKey + QLatin1Char('=') + QString(plan.name).replace(QRegularExpression(QStringLiteral("[\r\n]")), QStringLiteral(" "));
    // An empty comment writes no COMMENT line. Otherwise "a\nb" becomes COMMENT=a and COMMENT=b,
    // which readHead joins back into "a\nb".
    if (!plan.comment.isEmpty()) {
        for (const QString &line : textLines(plan.comment))
            lines << CommentKey + QLatin1Char('=') + line;
    }
    lines << HeadEnd;
    // Blocks follow plan.roles() order. Each block opens with StationStart plus the role name, and
    // read requires that name to match the role held in the image.
    for (int role : plan.roles()) {
        lines << StationStart + roleName(role);
        lines << ConfigFile::build(plan.station(role));
        lines << StationEnd;
    }
    return lines;
}

QByteArray encode(const QStringList &lines)
{
    QByteArray bytes;
    // Every line ends in CR LF, the last one included.
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

QStringList decode(const QByteArray &bytes)
{
    // When encodingForData finds no encoding, the bytes are tried as UTF-8 first.
    if (!QStringConverter::encodingForData(bytes)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        if (!utf8.hasError()) {
            QStringList lines = textLines(text);
            // Drops the single empty element left by a final line end, so the output of encode
            // decodes back to the lines build gave.
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            return lines;
        }
    }
    // Bytes with a detected encoding, or bytes that are not valid UTF-8, are passed to
    // decodeTextLines.
    return decodeTextLines(bytes);
}

bool looksLikePlan(const QByteArray &bytes)
{
    // Only 64 bytes are decoded, which is enough because only the first line is compared.
    const QStringList lines = decode(bytes.left(64));
    return !lines.isEmpty() && lines.first() == Start;
}

ReadResult read(const QStringList &lines)
{
    if (lines.isEmpty() || lines.first() != Start)
        return refused(lines.isEmpty() ? 0 : 1, PlanTexts::NoPlanStart);
    InstallationPlan plan;
    qsizetype next = 1;
    if (std::optional<ReadResult> refusal = readHead(lines, next, plan))
        return *refusal;

    // Records, per role, the line where that role's block began, so a second block of the same
    // role can name the first one's line.
    std::array<int, RoleCount> startLine{};
    while (next < lines.size()) {
        const QString &line = lines[next];
        const int number = int(next + 1);
        // Blank or whitespace-only lines between blocks are skipped. Any other line outside a
        // block must open a station.
        if (line.trimmed().isEmpty()) {
            ++next;
            continue;
        }
        if (!line.startsWith(StationStart))
            return refused(number, PlanTexts::UnexpectedLine.arg(line.left(40)));
        const QString name = line.mid(StationStart.size());
        const std::optional<int> role = roleNamed(name);
        if (!role)
            return refused(number, PlanTexts::UnknownStation.arg(name.left(20)));
        if (plan.has(*role))
            return refused(number, PlanTexts::StationTwice.arg(name).arg(startLine[size_t(*role)]));
        startLine[size_t(*role)] = number;
        // The block ends at "<<STATION"; a station that begins first means this one never ended.
        qsizetype end = next + 1;
        while (end < lines.size() && lines[end] != StationEnd && !lines[end].startsWith(StationStart))
            ++end;
        // For a block opening at index 5 and "<<STATION" at index 270, `block` below is indices 6
        // to 269, without the opening and closing lines.
        if (end == lines.size() || lines[end] != StationEnd)
            return refused(number, PlanTexts::StationOpen.arg(name));
        const QStringList block = lines.mid(next + 1, end - next - 1);
        // number + 1 is the first line inside the block, where ">>DATA" must stand.
        if (block.isEmpty() || block.first() != ConfigFile::DataStart)
            return refused(number + 1, PlanTexts::StationNoData.arg(name));
        // The block is a configuration file; only its data are read, and all of them must be there.
        const std::optional<ConfigWords> image = ConfigFile::read(block);
        // A second DataStart inside the block is refused, so one block cannot carry two
        // configurations.
        if (!image || block.indexOf(ConfigFile::DataStart, 1) >= 0)
            return refused(number, PlanTexts::StationBadData.arg(name));
        const std::optional<int> imageRole = roleOfImage(*image);
        if (!imageRole)
            return refused(number, PlanTexts::StationNoRole.arg(name));
        // A Slave1 block that holds a master's configuration is refused here.
        if (*imageRole != *role)
            return refused(number, PlanTexts::StationOtherRole.arg(name, roleName(*imageRole)));
        plan.stations[size_t(*role)] = *image;
        next = end + 1;
    }
    // A head with no station blocks is refused as a whole file.
    if (plan.count() == 0)
        return refused(0, PlanTexts::NoStation);
    ReadResult result;
    result.plan = plan;
    return result;
}

std::optional<InstallationPlan> load(const QString &path, QString *error)
{
    const BoundedFile file = readBoundedFile(path, MaxBytes);
    // `error` is written without a null check whenever reading fails, so callers must pass a valid
    // pointer.
    if (!file.ok()) {
        *error = file.errorText(path, MaxBytes);
        return std::nullopt;
    }
    const ReadResult result = read(decode(file.bytes));
    if (!result.plan)
        *error = PlanTexts::NotAPlan.arg(QDir::toNativeSeparators(path), result.reasonText());
    return result.plan;
}

bool save(const InstallationPlan &plan, const QString &path, QString *error)
{
    return saveWholeFile(path, encode(build(plan)), error);
}

} // namespace PlanFile
