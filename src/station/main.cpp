#include "core/config/ProgramInfo.h"
#include "core/workflow/Clock.h"
#include "station/StationOptionsParse.h"
#include "station/StationWindow.h"
#include "ui/common/QtUserInteraction.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Answered before anything looks for a display, so a terminal without one (and help2man) gets them.
bool hasOption(int argc, char *argv[], const char *name, const char *shortName = nullptr)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0 || (shortName && std::strcmp(argv[i], shortName) == 0))
            return true;
    }
    return false;
}

bool displayAvailable()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    if (hasOption(argc, argv, "--help", "-h")) {
        std::fputs(StationHelpText, stdout);
        return 0;
    }
    if (hasOption(argc, argv, "--version")) {
        std::printf("velka-station %s\n", qUtf8Printable(ProgramInfo::versionText()));
        return 0;
    }
    if (!displayAvailable()) {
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
    return app.exec();
}
