/*
 * Runs a private PostgreSQL server for the journal tests. start looks up the server programs,
 * makes a server folder and a client folder, and writes the administrator's password to a file
 * readable by its owner only. When running as root it hands both to the user postgres. It then
 * runs initdb with password authentication, points PGPASSFILE at the client's password file,
 * records the administrator's password there and starts the server through pg_ctl with a socket in
 * the server folder. url, run and createDatabase reach the server over that socket and need start
 * to have succeeded first. The destructor stops a server still marked running.
 */
#include "PostgresServer.h"

#include "journal/JournalConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace {

// The socket's name carries the port; nothing listens on it over TCP.
constexpr int Port = 5433;

// Under an effective user id of 0, runProgram starts every server program through runuser as the
// user postgres.
bool asRoot() { return ::geteuid() == 0; }

QString serverBin()
{
    // VELKA_POSTGRES_BIN, when set, wins over the search below and is taken without checking it.
    const QString given = qEnvironmentVariable("VELKA_POSTGRES_BIN");
    if (!given.isEmpty())
        return given;
    // Debian keeps the server's programs off PATH, one folder per major version.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Numeric descending order tries the highest major version first: 16 before 15. Folder names
    // that are not numbers convert to 0 and come last.
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        // The first version folder holding initdb is taken. An empty result makes start fail with
        // the install hint.
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    // False if the open, the full write or the permission change fails. The permissions are set
    // after the bytes are written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.setPermissions(permissions);
}

} // namespace

PostgresServer::~PostgresServer()
{
    QString ignored;
    // The error is discarded: a destructor cannot report it.
    if (m_running)
        stop(&ignored);
}

bool PostgresServer::runProgram(const QString &program, const QStringList &arguments, QString *error) const
{
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    // Merged channels put stderr into the same buffer, so the error text carries whatever the
    // program printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString path = m_bin + QLatin1Char('/') + program;
    if (asRoot())
        process.start(QStringLiteral("runuser"), QStringList{"-u", "postgres", "--", path} + arguments);
    else
        process.start(path, arguments);
    // Failure covers no finish within 60 seconds, a crash and any non-zero exit code. The message
    // joins the program's name, Qt's error string and the program's output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2%3").arg(program, process.errorString(),
                                                      QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool PostgresServer::pgCtl(const QStringList &arguments, QString *error) const
{
    // -D points pg_ctl at the data folder and -w makes it wait until start or stop has finished,
    // so the result reflects the server's state.
    return runProgram(QStringLiteral("pg_ctl"), QStringList{"-D", m_dir->filePath("data"), "-w"} + arguments, error);
}

bool PostgresServer::start(QString *error)
{
    m_bin = serverBin();
    if (m_bin.isEmpty()) {
        *error = QStringLiteral("no PostgreSQL server programs in /usr/lib/postgresql/*/bin: install postgresql "
                                "(./test does)");
        return false;
    }
    // The trailing XXXXXX is replaced with a unique suffix, so parallel runs get separate server
    // folders.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velka-pg-XXXXXX"));
    m_clientDir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid() || !m_clientDir->isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Built from the process id, for example admin-4242, so each run has its own administrator
    // password.
    const QString adminPassword = QStringLiteral("admin-%1").arg(::getpid());
    const QString passwordFile = m_dir->filePath(QStringLiteral("admin-password"));
    // initdb reads the password from this file. Owner-only permissions match what the client side
    // needs for its pgpass file.
    if (!writeFile(passwordFile, adminPassword.toUtf8() + '\n', QFile::ReadOwner | QFile::WriteOwner)) {
        *error = QStringLiteral("cannot write %1").arg(passwordFile);
        return false;
    }
    if (asRoot()) {
        const passwd *postgres = ::getpwnam("postgres");
        if (!postgres) {
            *error = QStringLiteral("no user postgres (Debian's package postgresql makes it)");
            return false;
        }
        // initdb runs as postgres under root, so it must own the server folder to create data in
        // it and own the password file to read it.
        for (const QString &path : {m_dir->path(), passwordFile}) {
            if (::chown(QFile::encodeName(path).constData(), postgres->pw_uid, postgres->pw_gid) != 0) {
                *error = QStringLiteral("cannot hand %1 to the user postgres").arg(path);
                return false;
            }
        }
    }
    // Creates the cluster with Admin as superuser, the password from the file, scram-sha-256
    // authentication, UTF-8 encoding, no locale and no sync.
    if (!runProgram(QStringLiteral("initdb"),
                    {"-D", m_dir->filePath("data"), "-U", QLatin1String(Admin), "--pwfile", passwordFile, "-A",
                     "scram-sha-256", "-E", "UTF8", "--no-locale", "--no-sync", "--no-instructions"},
                    error))
        return false;
    // Set for this process so every later client, including child processes, takes passwords from
    // the client's file.
    qputenv("PGPASSFILE", QFile::encodeName(m_clientDir->filePath(QStringLiteral("pgpass"))));
    qunsetenv("PGPASSWORD"); // it would come before the file
    // The administrator's password is written before the server starts. Either failure stops here
    // with its reason.
    return addPassword(QLatin1String(Admin), adminPassword, error) && startAgain(error);
}

bool PostgresServer::startAgain(QString *error)
{
    // fsync off: the suite tests the stations, not the server's own durability.
    const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off").arg(m_dir->path()).arg(Port);
    // m_running follows pg_ctl's result, so the destructor only stops a server that started.
    m_running = pgCtl({"-l", m_dir->filePath("server.log"), "-o", options, "start"}, error);
    return m_running;
}

bool PostgresServer::stop(QString *error)
{
    // On failure m_running stays true, so the destructor tries once more.
    if (!pgCtl({"-m", "fast", "stop"}, error))
        return false;
    m_running = false;
    return true;
}

QString PostgresServer::url(const QString &database, const QString &user) const
{
    // The socket folder goes percent-encoded into the host part: a folder /tmp/velka-pg-ab12
    // becomes %2Ftmp%2Fvelka-pg-ab12.
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(user, QString::fromLatin1(QUrl::toPercentEncoding(m_dir->path())), QString::number(Port), database);
}

bool PostgresServer::run(const QString &database, const QStringList &statements, QString *error,
                         const QString &user) const
{
    // The URL goes through the same parser the journal uses, so the tests reach the server the way
    // a station would.
    const std::optional<JournalLocation> location = parseJournalLocation(url(database, user), error);
    if (!location)
        return false;
    JournalConnection connection(*location, JournalConnection::Access::ReadWrite, {});
    if (!connection.open(error))
        return false;
    for (const QString &statement : statements) {
        // Statements run in order, each on its own, and the first failure stops the rest. Its
        // error is prefixed with the statement that failed.
        if (!connection.exec(statement, error)) {
            *error = statement + QStringLiteral(": ") + *error;
            return false;
        }
    }
    return true;
}

bool PostgresServer::createDatabase(const QString &name, QString *error) const
{
    // Connects to the postgres database, which initdb always makes, since the new database does
    // not exist yet.
    return run(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE %1").arg(name)}, error);
}

bool PostgresServer::addPassword(const QString &role, const QString &password, QString *error)
{
    QString escaped = password;
    // The pgpass format escapes colons and backslashes. Backslashes go first so the ones added for
    // colons are not doubled: a:b\c becomes a\:b\\c.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char(':'), QLatin1String("\\:"));
    // Wildcards for host, port and database match every connection made as this role.
    m_passwords << QStringLiteral("*:*:*:%1:%2").arg(role, escaped);
    // libpq ignores a password file that others may read.
    const QString path = m_clientDir->filePath(QStringLiteral("pgpass"));
    // The whole file is rewritten from m_passwords each time, so every role added earlier stays in
    // it.
    if (!writeFile(path, m_passwords.join(QLatin1Char('\n')).toUtf8() + '\n', QFile::ReadOwner | QFile::WriteOwner)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}
