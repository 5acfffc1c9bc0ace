#pragma once

// What a window program checks before it makes its application: options answered without a
// display (so a terminal without one, and help2man, get them), and whether there is a display.
namespace ProgramStart {

bool hasOption(int argc, char *argv[], const char *name, const char *shortName = nullptr);

// Without any display Qt would abort; the program says what is missing instead.
bool displayAvailable();

} // namespace ProgramStart
