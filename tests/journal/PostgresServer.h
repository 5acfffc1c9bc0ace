#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL server of the suite's own: initdb into a temporary folder, listening on no TCP
// port, only on a socket in that folder; passwords required (scram-sha-256), which the clients
// take from the PGPASSFILE it writes. The server refuses to run as root, so under root its
// programs run as the user postgres that Debian's package makes, in a folder that user owns.
class PostgresServer
{
public:
    static constexpr char Admin[] = "velka_admin";

    ~PostgresServer();

    // initdb and start; false with the reason. Sets PGPASSFILE for this process and its children.
    bool start(QString *error);
    // pg_ctl stop -m fast: the clients' sessions are ended at once.
    bool stop(QString *error);
    // Starts the server again on its data.
    bool startAgain(QString *error);

    // postgresql://USER@%2F...%2Fsocket-folder/DATABASE
    QString url(const QString &database, const QString &user = QLatin1String(Admin)) const;
    // Runs `statements` in `database` as `user` (a role must have its password given with
    // addPassword first). False with the reason.
    bool run(const QString &database, const QStringList &statements, QString *error,
             const QString &user = QLatin1String(Admin)) const;
    // A new database, owned by the administrator.
    bool createDatabase(const QString &name, QString *error) const;
    // Writes `password` of `role` into the password file.
    bool addPassword(const QString &role, const QString &password, QString *error);

private:
    bool runProgram(const QString &program, const QStringList &arguments, QString *error) const;
    bool pgCtl(const QStringList &arguments, QString *error) const;

    std::unique_ptr<QTemporaryDir> m_dir;      // the server's: data, socket, log
    std::unique_ptr<QTemporaryDir> m_clientDir; // the password file, the client's own
    QString m_bin;
    QStringList m_passwords;
    bool m_running = false;
};
