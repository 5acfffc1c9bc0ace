/*
 * Keeps every German text of the station window, its tiles and its dialogs as QString constants,
 * defined inline in the header so each including file shares one definition. Texts with %1, %2 …
 * are filled with chained QString::arg calls in the order the trailing comments give. The window
 * also compares at least one of them with what a label currently shows, so such a text must stay
 * distinct from the other status messages.
 */
#pragma once

#include <QString>

// Every text of the station window in one place, as the operator reads it.
namespace StationTexts {

inline const QString WindowTitle = QStringLiteral("Velka Produktion");

// The tile's states.
inline const QString PortMissing = QStringLiteral("Port fehlt");
// Shown while a slot waits for a module to be put in.
inline const QString Waiting = QStringLiteral("Warte auf Modul");
// The manual-start variant of Ready: the unit begins only on the tile's Start button or Enter.
inline const QString ReadyManual = QStringLiteral("Bereit – Start drücken");
inline const QString Ready = QStringLiteral("Bereit");
inline const QString Starting = QStringLiteral("Startet …");
// After %2 a literal percent sign follows. It stays in the text because arg() replaces only %1 and
// %2.
inline const QString Running = QStringLiteral("Läuft: %1 %2 %");  // step, percent
inline const QString Pass = QStringLiteral("PASS");
// Step name first, then the reason text; the dash separates them on the tile.
inline const QString Failed = QStringLiteral("FEHLER: %1 – %2");  // step, reason
inline const QString Aborted = QStringLiteral("ABGEBROCHEN: %1");  // reason
inline const QString TakeOut = QStringLiteral("Modul entnehmen");
inline const QString Stopped = QStringLiteral("Gestoppt");
// %1 is the serial number. The window fills it with "?" when no serial was read.
inline const QString Serial = QStringLiteral("Seriennummer %1");
inline const QString NoSerial = QStringLiteral("ohne Seriennummer");
inline const QString UnitTime = QStringLiteral("%1 s");
// Begins with a space because it is appended directly after an outcome or serial text.
inline const QString Rework = QStringLiteral(" (Nacharbeit)");
inline const QString Start = QStringLiteral("Start");

// The steps of a unit.
inline const QString StepIdentify = QStringLiteral("Erkennen");
// The step names are shown on tiles, in the slot log and in the recent-units table.
inline const QString StepFirmware = QStringLiteral("Firmware");
inline const QString StepConfiguration = QStringLiteral("Konfiguration");
inline const QString StepRadioCheck = QStringLiteral("Funkprüfung");
inline const QString StepRestart = QStringLiteral("Neustart");

// Why a unit failed, by its reason code; the journal keeps the code and the full text.
inline const QString ReasonNoAnswer = QStringLiteral("keine Antwort");
// These are the operator's short names for the reason codes; the long reason text is kept
// separately in the journal.
inline const QString ReasonRemoved = QStringLiteral("Modul entfernt");
inline const QString ReasonFaultyReply = QStringLiteral("fehlerhafte Antwort");
inline const QString ReasonVerify = QStringLiteral("Verify-Fehler");
inline const QString ReasonRssi = QStringLiteral("RSSI außerhalb der Grenzen");
inline const QString ReasonModuleChanged = QStringLiteral("anderes Modul eingesetzt");
inline const QString ReasonPort = QStringLiteral("Port nicht verfügbar");
inline const QString ReasonRefused = QStringLiteral("abgelehnt");
inline const QString ReasonAborted = QStringLiteral("vom Bediener abgebrochen");
// Used for attempts the station did not finish because it was stopped or ended.
inline const QString ReasonInterrupted = QStringLiteral("Station unterbrochen");

// The head of the window.
inline const QString Recipe = QStringLiteral("Rezept: %1");
// Shown in the head instead of the recipe's name while no recipe is loaded.
inline const QString NoRecipe = QStringLiteral("Kein Rezept geladen");
// %1 receives the recipe's SHA-256 as text; the label can be selected with the mouse for copying.
inline const QString RecipeHash = QStringLiteral("SHA-256: %1");
// %1 is the firmware file name or NoFirmware, %2 the configuration file name.
inline const QString RecipeFiles = QStringLiteral("Firmware: %1    Konfiguration: %2");
inline const QString NoFirmware = QStringLiteral("keine");
// Filled in this order: passed count, failed count, first-pass yield as percent text (or NoYield),
// units in the last hour.
inline const QString Totals = QStringLiteral("PASS %1    FEHLER %2    Erstausbeute %3    Einheiten/Stunde %4");
// Stands for a yield that cannot be given yet, such as a share below zero or no station.
inline const QString NoYield = QStringLiteral("–");
inline const QString WorkOrder = QStringLiteral("Auftrag:");
inline const QString OperatorName = QStringLiteral("Bediener:");
// updateControls compares the status line with this exact text to clear it again, so it must
// differ from every other message.
inline const QString WorkOrderNeeded = QStringLiteral("Auftrag fehlt: das Rezept verlangt einen Auftrag");
inline const QString StartStation = QStringLiteral("Station starten");
inline const QString StopStation = QStringLiteral("Station stoppen");
// The label names Enter because Enter outside the text fields starts the ready slots.
inline const QString StartAll = QStringLiteral("Alle bereiten starten (Enter)");
inline const QString Stopping = QStringLiteral("Station stoppt: laufende Einheiten werden beendet");

// The last units.
inline const QString ColumnTime = QStringLiteral("Zeit");
// Header labels of the five columns of the recent-units table, in column order.
inline const QString ColumnSlot = QStringLiteral("Platz");
inline const QString ColumnSerial = QStringLiteral("Seriennummer");
inline const QString ColumnOutcome = QStringLiteral("Ergebnis");
inline const QString ColumnReason = QStringLiteral("Grund");

// Menus and dialogs.
inline const QString MenuFile = QStringLiteral("&Datei");
inline const QString OpenRecipe = QStringLiteral("Rezept öffnen …");
inline const QString ShowYield = QStringLiteral("Ausbeute …");
inline const QString Quit = QStringLiteral("Beenden");
inline const QString RecipeDialogTitle = QStringLiteral("Rezept öffnen");
// Labels and patterns alternate, separated by '|'.
inline const QString RecipeFilter = QStringLiteral("Rezepte (*.recipe)|*.recipe|Alle Dateien|*.*");
inline const QString RecipeRefused = QStringLiteral("Rezept abgelehnt: %1");
inline const QString RecipeLoaded = QStringLiteral("Rezept geladen: %1");
inline const QString RecipeWhileRunning = QStringLiteral("Ein anderes Rezept erst, wenn die Station gestoppt ist");
inline const QString JournalOpening = QStringLiteral("Journal wird geöffnet: %1");
inline const QString JournalOpen = QStringLiteral("Journal: %1");
inline const QString JournalRefused = QStringLiteral("Journal nicht verfügbar: %1");
// %1 is the reason the journal gave for the failed write.
inline const QString JournalFailed = QStringLiteral("Journal kann nicht geschrieben werden: %1 – keine neue Einheit startet");
// %1 is the count of interrupted attempts the journal found when it opened.
inline const QString JournalInterrupted = QStringLiteral("%1 Einheit(en) wurden beim letzten Halt unterbrochen und als ABORTED eingetragen");
// %1 is the path of the station's slot file.
inline const QString NoSlots = QStringLiteral("Keine Plätze: --slot NAME=PORT oder die Datei %1");
// The first question on closing while units run: stop, and close once they finish.
inline const QString AskCloseRunning = QStringLiteral("Es laufen noch Einheiten.\nStation stoppen und schließen, sobald sie fertig sind?");
// The second question, asked while the station is already stopping. It defaults to Cancel because
// it aborts the running units.
inline const QString AskAbortRunning = QStringLiteral("Die laufenden Einheiten abbrechen (ABORTED) und sofort schließen?");
inline const QString SlotLogTitle = QStringLiteral("Protokoll: %1");
inline const QString Close = QStringLiteral("Schließen");

// The yield page.
inline const QString YieldTitle = QStringLiteral("Ausbeute");
// The period choices and buttons of the yield page.
inline const QString PeriodShift = QStringLiteral("Letzte 8 Stunden");
inline const QString PeriodDay = QStringLiteral("Heute");
inline const QString PeriodChosen = QStringLiteral("Zeitraum");
inline const QString PeriodFrom = QStringLiteral("von");
inline const QString PeriodTo = QStringLiteral("bis");
inline const QString Refresh = QStringLiteral("Aktualisieren");
inline const QString ChartRate = QStringLiteral("Einheiten pro Stunde und Erstausbeute");
inline const QString ChartFailures = QStringLiteral("Fehler nach Schritt und Grund");
inline const QString NoUnits = QStringLiteral("Keine Einheiten im Zeitraum");
// Six values: units, PASS, failures, first-pass yield, final yield, units per hour.
inline const QString YieldSummary = QStringLiteral("%1 Einheiten, PASS %2, FEHLER %3, Erstausbeute %4, Endausbeute %5, %6 Einheiten/Stunde");
// One line per station: name, units, PASS, first-pass yield, final yield.
inline const QString StationYield = QStringLiteral("%1: %2 Einheiten, PASS %3, Erstausbeute %4, Endausbeute %5");
inline const QString Loading = QStringLiteral("Lese Journal …");
inline const QString ExportCsv = QStringLiteral("Export CSV …");
inline const QString ExportJsonLines = QStringLiteral("Export JSON Lines …");
inline const QString ExportJunit = QStringLiteral("Export JUnit …");
// %1 is the number of exported units.
inline const QString Exported = QStringLiteral("%1 Einheiten exportiert: %2");
inline const QString ExportFailed = QStringLiteral("Export nicht gespeichert: %1");

} // namespace StationTexts
