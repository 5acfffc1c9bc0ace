/*
 * Parses the text a user gives for a journal into a JournalLocation and writes one back as a URL
 * for messages. parseJournalLocation() treats text without a scheme as an SQLite path; a
 * postgresql URL is split into user, host, port and database, each percent-decoded and checked,
 * and any refusal returns nothing with its reason written through `error`. displayName() rebuilds
 * the URL from the parts, percent-encoding them again, so the text shown parses back to the same
 * location.
 */
#include "journal/JournalLocation.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString PasswordRefused = QStringLiteral(
    "the journal's URL carries a password, which every user of this PC can read in the process list: "
    "leave it out and put it in ~/.pgpass (or the file PGPASSFILE names), or in PGPASSWORD");

// Re-encoding keeps an @, : or / inside a user, host or database name from reading as a separator.
QString encoded(const QString &part) { return QString::fromLatin1(QUrl::toPercentEncoding(part)); }

// A part of the URL with its %XX decoded; nothing when an escape is broken or the result holds a
// control character.
std::optional<QString> decoded(const QString &part)
{
    // Matches a % not followed by two hex digits, such as "%2G" or a trailing "%".
    static const QRegularExpression brokenEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (brokenEscape.match(part).hasMatch())
        return std::nullopt;
    const QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
    for (const QChar c : text) {
        // A decoded control character, such as %0A, is refused rather than passed on to libpq or
        // into a message.
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    return text;
}

std::optional<JournalLocation> refuse(QString *error, const QString &reason)
{
    *error = reason;
    return std::nullopt;
}

} // namespace

QString JournalLocation::displayName() const
{
    if (!isServer())
        return path;
    QString url = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        url += encoded(user) + QLatin1Char('@');
    // A socket folder such as /tmp is no IPv6 address; it is percent-encoded instead, as %2Ftmp.
    const bool ipv6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('/'));
    url += ipv6 ? QLatin1Char('[') + host + QLatin1Char(']') : encoded(host);
    // Port -1 is left out, so libpq's default applies again when the URL is read back.
    if (port >= 0)
        url += QLatin1Char(':') + QString::number(port);
    return url + QLatin1Char('/') + encoded(database);
}

std::optional<JournalLocation> parseJournalLocation(const QString &text, QString *error)
{
    static const QRegularExpression schemeShape(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch scheme = schemeShape.match(text);
    if (!scheme.hasMatch()) {
        if (text.trimmed().isEmpty())
            return refuse(error, QStringLiteral("no journal given"));
        JournalLocation file;
        file.path = text;
        return file;
    }
    const QString schemeName = scheme.captured(1).toLower();
    if (schemeName != QLatin1String("postgresql") && schemeName != QLatin1String("postgres"))
        return refuse(error, QStringLiteral("%1:// names no journal: give an SQLite file or "
                                            "postgresql://[user@]host[:port]/database")
                                 .arg(scheme.captured(1)));

    const QString rest = text.mid(scheme.capturedLength());
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    // The authority runs to the first /, ? or #: "u@h:5432/db" gives "u@h:5432" and the tail
    // "/db".
    qsizetype end = rest.indexOf(authorityEnd);
    if (end < 0)
        end = rest.size();
    const QString authority = rest.left(end);
    QString tail = rest.mid(end);
    // The last @ splits user from host, so in "a@b@h" the user is "a@b".
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    const QString userPart = at < 0 ? QString() : authority.left(at);
    const QString hostPart = authority.mid(at + 1);
    // The password first, so that no other message repeats a URL that holds one.
    static const QRegularExpression passwordParameter(QStringLiteral("[?&]password="),
                                                      QRegularExpression::CaseInsensitiveOption);
    if (userPart.contains(QLatin1Char(':')) || tail.contains(passwordParameter))
        return refuse(error, PasswordRefused);
    if (tail.contains(QLatin1Char('#')))
        return refuse(error, QStringLiteral("the journal's URL ends in a fragment (#...), which names nothing"));
    if (tail.contains(QLatin1Char('?')))
        return refuse(error, QStringLiteral("the journal's URL takes no parameters (?...): libpq's environment "
                                            "variables (PGSSLMODE and the other PG... variables) set them"));

    JournalLocation server;
    server.kind = JournalLocation::Kind::Server;
    const QString badEscape = QStringLiteral("the journal's URL has a broken %-escape or a control character in its %1");
    // Without an @ the user stays empty and libpq's default applies.
    if (at >= 0) {
        const std::optional<QString> user = decoded(userPart);
        if (!user)
            return refuse(error, badEscape.arg(QStringLiteral("user name")));
        if (user->isEmpty())
            return refuse(error, QStringLiteral("the journal's URL has an empty user name before @"));
        server.user = *user;
    }

    QString hostText = hostPart;
    QString portText;
    bool portGiven = false;
    // A bracketed host: "[::1]:6543" gives host ::1 and port 6543.
    if (hostPart.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPart.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(error, QStringLiteral("the journal's URL has an IPv6 address without its closing ]"));
        hostText = hostPart.mid(1, close - 1);
        const QString after = hostPart.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return refuse(error, QStringLiteral("the journal's URL has text after its IPv6 address: %1").arg(after));
        portGiven = !after.isEmpty();
        portText = after.mid(1);
    } else if (const qsizetype colon = hostPart.indexOf(QLatin1Char(':')); colon >= 0) {
        hostText = hostPart.left(colon);
        portText = hostPart.mid(colon + 1);
        portGiven = true;
    }
    if (hostText.contains(QLatin1Char(',')))
        return refuse(error, QStringLiteral("the journal's URL names several servers: give one"));
    const std::optional<QString> host = decoded(hostText);
    if (!host)
        return refuse(error, badEscape.arg(QStringLiteral("host")));
    server.host = *host;
    if (portGiven) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        // At most five digits, then the range: "0", "70000", "5x" and an empty port after "host:"
        // are all refused.
        const int port = digits.match(portText).hasMatch() ? portText.toInt() : 0;
        if (port < 1 || port > 65535)
            return refuse(error, QStringLiteral("the journal's URL needs a port from 1 to 65535, not \"%1\"").arg(portText));
        server.port = port;
    }

    // With no slash the tail was already empty and stays so, which is refused next.
    tail = tail.mid(1); // the / before the database
    if (tail.isEmpty())
        return refuse(error, QStringLiteral("the journal's URL names no database: postgresql://host/DATABASE"));
    if (tail.contains(QLatin1Char('/')))
        return refuse(error, QStringLiteral("the journal's URL names a path, not one database: %1").arg(tail));
    const std::optional<QString> database = decoded(tail);
    // A name that decodes to nothing, such as a lone "%", is refused.
    if (!database || database->isEmpty())
        return refuse(error, badEscape.arg(QStringLiteral("database name")));
    server.database = *database;
    return server;
}
