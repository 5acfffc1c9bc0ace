#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// velka-cli station LINE.recipe --slot NAME=PORT ... [--journal FILE] [--station NAME]
//   [--operator NAME] [--order WORK-ORDER] [--start auto|manual] [--units N] [--json]
struct StationArguments
{
    struct Slot
    {
        QString name;
        QString port;
    };

    QString recipe;
    QList<Slot> slotList; // in the order given
    QString journal;      // empty: the default journal
    QString station;      // empty: the host name
    QString operatorName;
    QString workOrder;
    bool manualStart = false;
    int units = 0; // 0: until stopped
    bool json = false;
    bool help = false;
    QString error; // a usage error; empty when the arguments are good
};

// The arguments after the word "station". Slot names and ports are checked here as far as the
// text goes; whether two ports lead to one device is checked by portConflict().
StationArguments parseStationArguments(const QStringList &arguments);

// What makes two ports one device: its canonical path (a /dev/serial/by-path link and the
// /dev/ttyUSB0 it points to give the same), an adapter's serial number. Empty when the port
// names none (the error is the parser's).
QStringList deviceKeys(const QString &port);

// Why two of the slots cannot both be: they lead to the same device. Empty when none do.
QString portConflict(const QList<StationArguments::Slot> &slotList);

// Runs the station until it is stopped (Ctrl+C, SIGTERM) or has done its units. The exit code:
// 0 every unit passed, 1 a unit did not, 2 usage, 3 the recipe, a file or the journal.
int runStationCommand(const QStringList &argumentsAfterTheWordStation);
