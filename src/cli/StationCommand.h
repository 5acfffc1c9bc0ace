#pragma once

#include "core/station/SlotPorts.h"

#include <QList>
#include <QString>
#include <QStringList>

// velka-cli station LINE.recipe --slot NAME=PORT ... [--journal FILE|URL] [--station NAME]
//   [--operator NAME] [--order WORK-ORDER] [--start auto|manual] [--units N] [--json]
struct StationArguments
{
    QString recipe;
    QList<SlotPort> slotList; // in the order given
    QString journal;      // an SQLite file or a postgresql:// URL; empty: the default journal
    QString station;      // empty: the host name
    QString operatorName;
    QString workOrder;
    bool manualStart = false;
    int units = 0; // 0: until stopped
    bool json = false;
    bool help = false;
    QString error; // a usage error; empty when the arguments are good
};

// The arguments after the word "station"; the slots are checked as a list too (a name twice,
// two slots on one device).
StationArguments parseStationArguments(const QStringList &arguments);

// Runs the station until it is stopped (Ctrl+C, SIGTERM) or has done its units. The exit code:
// 0 every unit passed, 1 a unit did not, 2 usage, 3 the recipe, a file or the journal.
int runStationCommand(const QStringList &argumentsAfterTheWordStation);
