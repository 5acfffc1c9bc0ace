/*
 * Holds the German texts for plan findings, plan file refusals and comparing a module with a plan.
 * The %1 to %5 markers are filled with QString::arg by the code that uses them.
 */
#pragma once

#include <QString>

// The texts an installation plan is told with: its checks' findings, why a plan file is
// refused, what a module is within a plan. The window and velka-cli show the same words.
namespace PlanTexts {
inline const QString Fehler = QStringLiteral("Fehler");
inline const QString Hinweis = QStringLiteral("Hinweis");
inline const QString WholePlan = QStringLiteral("Anlage");

// Findings. %1 is always the station the finding is about.
inline const QString NoMaster = QStringLiteral("Die Anlage hat keinen Master");
// Takes four values: the station first, then %2, %3 and %4 in the order of the caller's arg calls.
inline const QString SharedDiffers = QStringLiteral("%1: %2 %3 weicht von der Anlage ab (%4)");
// %2 appears twice, and one arg call fills both, because QString::arg replaces every occurrence of
// the lowest remaining marker. For example, arg("Master").arg("Slave2") puts Slave2 in both
// places.
inline const QString AddressMissing = QStringLiteral("%1: Adresse %2 ist 0, %2 gehört zur Anlage");
inline const QString AddressForAbsent = QStringLiteral("%1: Adresse %2 ist %3, %2 gehört nicht zur Anlage");
inline const QString AddressTwice = QStringLiteral("%1: Adresse %2 ist %3 wie Adresse %4");
// %4 appears twice here as well, so a single value fills both places.
inline const QString ShowsAbsent = QStringLiteral("%1: %2 zeigt %3 von %4, %4 gehört nicht zur Anlage");
inline const QString ShowAbsent = QStringLiteral("%1: %2 bis %3 zeigen Eingänge von %4, %4 gehört nicht zur Anlage");
inline const QString ShowsMissingGroup = QStringLiteral("%1: %2 zeigt %3 von %4, %4 hat %5");
inline const QString NoExtension = QStringLiteral("keine Erweiterungskanäle");
inline const QString OnlyExtension = QStringLiteral("nur %1 I/O");
// The escaped quotes put the shown text between quotation marks in the message.
inline const QString StatusAbsent = QStringLiteral("%1: %2 zeigt \"%3\", %4 gehört nicht zur Anlage");
inline const QString AnalogAbsent = QStringLiteral("%1: Analogwert %2 kommt von %3, %3 gehört nicht zur Anlage");

// Names of the settings the findings are about.
inline const QString Address = QStringLiteral("Adresse %1");
inline const QString Analog = QStringLiteral("Analogwert %1");

// Refusals of a plan file. %1 the file.
inline const QString LoadFailed = QStringLiteral("Fehler bei Anlage Laden");
// PlanFile::load fills %1 with the file path in native separators and %2 with
// ReadResult::reasonText.
inline const QString NotAPlan = QStringLiteral("keine gültige Anlagendatei: %1 (%2)");
// reasonText fills %1 with the 1-based line and %2 with the reason.
inline const QString AtLine = QStringLiteral("Zeile %1: %2");
inline const QString NoPlanStart = QStringLiteral("keine Anlagendatei, die erste Zeile ist nicht \">>ANLAGE\"");
inline const QString NoHeaderEnd = QStringLiteral("der Kopf endet nicht mit \"<<ANLAGE\"");
// %1 receives at most the first 40 characters of the offending head line.
inline const QString UnknownEntry = QStringLiteral("unbekannter Eintrag \"%1\"");
inline const QString EntryTwice = QStringLiteral("%1 steht zweimal im Kopf");
// Given when the head ends at "<<ANLAGE" without any FORMAT entry.
inline const QString NoFormat = QStringLiteral("keine Formatversion (FORMAT=1)");
inline const QString BadFormat = QStringLiteral("Formatversion \"%1\" ist keine Zahl");
// %1 is the version found in the file and %2 is FormatVersion.
inline const QString NewerFormat = QStringLiteral("Format %1 ist neuer als dieses Programm (es liest Format %2)");
inline const QString NameTooLong = QStringLiteral("Name länger als %1 Zeichen");
// %1 receives at most 20 characters of the text after ">>STATION=".
inline const QString UnknownStation = QStringLiteral("unbekannte Station \"%1\" (Master, Slave1..Slave4)");
// %2 is the line where the first block of that same station began.
inline const QString StationTwice = QStringLiteral("Station %1 zweimal in der Anlage (auch in Zeile %2)");
inline const QString StationOpen = QStringLiteral("Station %1 endet nicht mit \"<<STATION\"");
inline const QString StationNoData = QStringLiteral("Station %1 beginnt nicht mit \">>DATA\"");
inline const QString StationBadData = QStringLiteral("Station %1 hat keine vollständige Konfiguration");
// Filled by a single arg(name, role) call: %1 is the block's name and %2 is the role its
// configuration holds.
inline const QString StationOtherRole = QStringLiteral("Station %1 hat die Konfiguration von %2");
inline const QString StationNoRole = QStringLiteral("Station %1 hat eine Konfiguration ohne Rolle");
inline const QString UnexpectedLine = QStringLiteral("unerwartete Zeile \"%1\"");
inline const QString NoStation = QStringLiteral("die Anlage hat keine Station");
inline const QString NoRole = QStringLiteral("ohne Rolle");

// A module compared with a plan.
inline const QString ModuleIsStation = QStringLiteral("Gerät ist %1 der Anlage");
inline const QString ModuleOtherSystem = QStringLiteral("Gerät gehört nicht zur Anlage: System-ID %1, Anlage %2");
inline const QString ModuleRoleAbsent = QStringLiteral("Gerät ist %1, %1 gehört nicht zur Anlage");
inline const QString ModuleNoRole = QStringLiteral("Gerät hat keine Rolle (weder Master noch Slave1..Slave4)");
inline const QString ModuleNotStation = QStringLiteral("Gerät ist %1 mit System-ID %2, Station %3 hat System-ID %4");
} // namespace PlanTexts

namespace PlanTexts {
// A shared setting edited in one station is given to all: "System-ID 18 in alle Stationen ...".
inline const QString SpreadToAll = QStringLiteral("%1 in alle Stationen der Anlage übernommen");
// Joins two values with a space, so arg("System-ID").arg("18") gives "System-ID 18".
inline const QString SettingValue = QStringLiteral("%1 %2");
} // namespace PlanTexts
