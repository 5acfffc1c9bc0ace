/*
 * Starts the graphical configuration tool. It answers --help and --version on standard output and
 * exits before any Qt object exists, and it exits with code 1 when no display is found. Otherwise
 * it builds the application, a system clock and the Qt-based user interaction, and gives both to
 * Program. It then shows the main window, passes the remaining non-option arguments to it as files
 * to open, and runs the event loop until the application quits.
 */
#include "core/config/ProgramInfo.h"
#include "core/workflow/Clock.h"
#include "ui/main/Program.h"
#include "ui/main/TFVelka.h"
#include "ui/common/ProgramStart.h"
#include "ui/common/QtUserInteraction.h"

#include <QApplication>

#include <cstdio>

namespace {
const char HelpText[] =
    "Usage: velka [OPTIONS] [FILE.VMC | PLAN.VMA]\n"
    "\n"
    "The configuration tool for Velka radio I/O modules: reads a module's configuration,\n"
    "edits it, writes it back with a verify, keeps configurations in files (*.VMC) and\n"
    "updates the module's firmware (*.qvx). The window and its texts are German; it needs\n"
    "a graphical display.\n"
    "\n"
    "FILE.VMC, if given, is loaded at the start as \"Laden\" loads it (a file dropped on the\n"
    "window too). A firmware file is not opened this way: an update starts only from the\n"
    "window \"Firmware Update\".\n"
    "PLAN.VMA, an installation plan (a master and its slaves), is opened as \"Anlage\" ->\n"
    "\"Öffnen…\" opens it; the window then edits the plan's stations.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print this help and exit.\n"
    "      --version  Print the version and exit.\n"
    "Qt's own options (such as -style NAME) are taken as well.\n"
    "\n"
    "Environment:\n"
    "  VELKA_COM1 .. VELKA_COM4  The device the port COM1 .. COM4 opens (by default\n"
    "                            /dev/ttyS0 .. /dev/ttyS3), e.g. VELKA_COM1=/dev/ttyUSB0.\n"
    "  VELKA_USB_ADAPTERS        Further USB adapters, for tests: SERIAL=DEVICE pairs\n"
    "                            separated by commas.\n"
    "\n"
    "The maker's USB adapters (serial number beginning with QVK) are found by themselves.\n"
    "velka-cli reads, writes and compares modules from a terminal; velka-sim is a simulated\n"
    "module to try the tool on.\n";

} // namespace

int main(int argc, char *argv[])
{
    // These are read from the raw argv before QApplication is built, so help and version work even
    // where no display exists.
    if (ProgramStart::hasOption(argc, argv, "--help", "-h")) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (ProgramStart::hasOption(argc, argv, "--version")) {
        std::printf("velka %s\n", qUtf8Printable(ProgramInfo::versionText()));
        return 0;
    }
    // Checked before QApplication is constructed, so a headless start ends with this explanation
    // and exit code 1 rather than inside GUI startup.
    if (!ProgramStart::displayAvailable()) {
        std::fprintf(stderr,
                     "velka: no graphical display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "       Start the tool from a desktop session, or under a virtual display "
                     "such as xvfb-run.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velka"));

    // Declared before program, so both are destroyed after it.
    SystemClock clock;
    QtUserInteraction ui;
    Program program(clock, ui);
    program.FVelka()->show();
    // What is left after Qt took its own options: the files to open.
    QStringList files;
    // mid(1) skips the program name. Any leftover argument beginning with '-' is dropped here, so
    // only plain names reach openFiles.
    for (const QString &argument : QApplication::arguments().mid(1)) {
        if (!argument.startsWith(QLatin1Char('-')))
            files << argument;
    }
    // Called after show(), possibly with an empty list.
    program.FVelka()->openFiles(files);
    // The event loop's return value becomes the process exit code.
    return app.exec();
}
