/*
 * Checks made before any QApplication exists: a plain scan of argv for an option and its optional
 * short form, and whether the environment names a display.
 */
#include "ui/common/ProgramStart.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>

namespace ProgramStart {

bool hasOption(int argc, char *argv[], const char *name, const char *shortName)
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
        // A variable set to an empty string counts as unset.
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace ProgramStart
