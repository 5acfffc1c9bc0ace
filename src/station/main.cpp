/*
 * Starts the station program: help and version are answered on the terminal before any display is
 * needed, a missing display ends it with a message, then the options are parsed and the window
 * runs until the event loop quits. Exit codes are 0 for help or version, 1 without a display, 2
 * for bad options, otherwise the loop's own.
 */
#include "core/config/ProgramInfo.h"
#include "core/workflow/Clock.h"
#include "station/OffThread.h"
#include "station/StationOptionsParse.h"
#include "station/StationWindow.h"
#include "ui/common/ProgramStart.h"
#include "ui/common/QtUserInteraction.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (ProgramStart::hasOption(argc, argv, "--help", "-h")) {
        std::fputs(StationHelpText, stdout);
        return 0;
    }
    if (ProgramStart::hasOption(argc, argv, "--version")) {
        std::printf("velka-station %s\n", qUtf8Printable(ProgramInfo::versionText()));
        return 0;
    }
    if (!ProgramStart::displayAvailable()) {
        std::fprintf(stderr, "velka-station: no graphical display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                             "       Start it from a desktop session, or under a virtual display such as xvfb-run.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velka-station"));
    const ParsedStationOptions parsed = parseStationOptions(QApplication::arguments().mid(1));
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "velka-station: %s\nTry 'velka-station --help'.\n", qUtf8Printable(parsed.error));
        return 2;
    }
    SystemClock clock;
    QtUserInteraction ui;
    StationWindow window(parsed.options, ui, clock);
    window.show();
    const int exitCode = app.exec();
    // Runs after the loop has ended but before window, ui and clock are destroyed at the end of
    // main.
    OffThread::waitForAll();
    return exitCode;
}
