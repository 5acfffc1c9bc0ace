#pragma once

#include "station/StationWindow.h"

#include <QStringList>

struct ParsedStationOptions
{
    StationOptions options;
    QString error; // a usage error; empty when the command line is good
};

// velka-station's command line without the program name and Qt's own options:
// [LINE.recipe] [--slot NAME=PORT ...] [--journal LOCATION] [--station NAME] [--operator NAME]
// [--order WORK-ORDER] [--start auto|manual]
ParsedStationOptions parseStationOptions(const QStringList &arguments);

extern const char StationHelpText[];
