#pragma once

#include "SimModule.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class ModuleSimulator;
class QSocketNotifier;

// The hands at the fixture: command lines read from a file descriptor (velka-sim's stdin) while
// the simulator runs take the module out and put one in; each command is answered with one
// line, "ok ..." or "error ...", flushed at once, so a script can wait for it. The end of the
// input ends nothing: the module stays as it is.
class FixtureControl : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxLineBytes = 1024;

    // A new module is `base` with what its command says; answers go to `answers`.
    FixtureControl(ModuleSimulator &sim, SimModule base, int inputFd, std::FILE *answers,
                   QObject *parent = nullptr);
    ~FixtureControl() override;

    // The answer to one command line; empty for a blank line, which is no command.
    QString execute(QStringView line);

    static QString helpText();

private:
    void onReadable();
    void answer(const QString &text);
    QString putIn(const QStringList &words);
    QString putBack();
    static QString describe(const SimModule &module);
    static QString tooLong();

    ModuleSimulator &m_sim;
    SimModule m_base;
    std::optional<SimModule> m_takenOut;
    int m_fd;
    std::FILE *m_answers;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending;
    bool m_skippingLongLine = false;
};
