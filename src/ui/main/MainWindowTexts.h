/*
 * Holds, as named constants in MainTexts, the words of the main window: title, panels, captions,
 * buttons, hints, menus, file dialogs, the questions asked before a module is read, written or
 * compared, and the lines logged afterwards. Some names take their value from SettingTexts,
 * WorkflowTexts or ConfigFile, so those parts and this window share one wording. Placeholders %1
 * to %3 are filled with QString::arg, while texts ending in ": " get a name, path or reason
 * appended. The namespace is opened a second time for the installation plan.
 */
#pragma once

#include "core/config/SettingTexts.h"
#include "core/files/ConfigFile.h"
#include "core/workflow/WorkflowTexts.h"

#include <QString>
#include <QStringList>

// Every text the main window shows or logs, in one place.
namespace MainTexts {
// Ends in "(v", so whatever is appended follows the v without a space.
inline const QString TitlePrefix = QStringLiteral("   Velka Funksystem Konfiguration   (v");

inline const QString Programmstart = QStringLiteral("Programmstart");
inline const QString NoConnection = QStringLiteral("-no connection-");
inline const QString PanelNoLink = QStringLiteral("-no-");
inline const QString PanelNoFile = QStringLiteral("-file-");
inline const QString MissingPort = QStringLiteral("---");
inline const QString UsbConnection = QStringLiteral("USB");
inline const QString UsbGone = QStringLiteral("USB-Adapter nicht mehr vorhanden!");
// Ends with ": " so the port name is appended by concatenation.
inline const QString UsingSerialPort = QStringLiteral("verwende nun seriellen Port: ");
// %1 sits right before the closing "!!!" with no space, so the value that fills it touches the
// marks.
inline const QString UsbMenu = QStringLiteral("!!! using USB-Adapter %1!!!");

// Groups
inline const QString Geraeteadressen = SettingTexts::Geraeteadressen;
// Taken from SettingTexts, like Geraeteadressen above, so a group is titled the same wherever
// SettingTexts is used; change the wording there, not here.
inline const QString Funkparameter = SettingTexts::Funkparameter;
inline const QString Erweiterungskanaele = SettingTexts::Erweiterungskanaele;
inline const QString AusgangsZuordnung = SettingTexts::AusgangsZuordnung;
inline const QString Rs485Peripherie = SettingTexts::Rs485Peripherie;

// Captions
inline const QString CaptionMaster = SettingTexts::CaptionMaster;
// Captions set from SettingTexts follow their source; those written here as literals, such as
// CaptionFremdquelle or CaptionTimerNo1, are defined only in this file and carry their trailing
// colon by hand.
inline const QString CaptionSlave = SettingTexts::CaptionSlave;
inline const QString CaptionSystemId = SettingTexts::CaptionSystemId;
inline const QString CaptionKanal = SettingTexts::CaptionKanal;
inline const QString CaptionLeistung = SettingTexts::CaptionLeistung;
inline const QString CaptionZyklus = SettingTexts::CaptionZyklus;
inline const QString CaptionTimeout = SettingTexts::CaptionTimeout;
inline const QString CaptionEinbinden = SettingTexts::CaptionEinbinden;
inline const QString CaptionFremdquelle = QStringLiteral("Fremdquelle:");
inline const QString CaptionAdresse1 = SettingTexts::CaptionAdresse1;
inline const QString CaptionAdresse2 = SettingTexts::CaptionAdresse2;
inline const QString CaptionSendezyk = SettingTexts::CaptionSendezyk;
inline const QString CaptionRsTimeout = SettingTexts::CaptionRsTimeout;
inline const QString CaptionTimerNo1 = QStringLiteral("timerNo1:");
inline const QString CaptionTimerNo2 = QStringLiteral("timerNo2:");
inline const QString CaptionResetTime = QStringLiteral("HFresettime:");
inline const QString CaptionSelfSent = QStringLiteral("selfsent:");
inline const QString CaptionFirmware = SettingTexts::CaptionFirmware;
inline const QString CaptionSerial = SettingTexts::CaptionSerial;
inline const QString CaptionDateCode = QStringLiteral("Date Code:");
inline const QString CaptionKunde = SettingTexts::CaptionKunde;
inline const QString CaptionLast = QStringLiteral("letzte Konfiguration am:");
// One sentence split over three texts, one per line, telling that this information comes only
// after a transfer with the module.
inline const QString Panel1Line1 = QStringLiteral("diese Informationen sind erst");
// Umlauts and the ellipsis further down are written directly in the literals, so the source file
// must stay UTF-8 for QStringLiteral to carry them unchanged.
inline const QString Panel1Line2 = QStringLiteral("nach einer Datenübertragung");
inline const QString Panel1Line3 = QStringLiteral("mit dem Gerät verfügbar");
inline const QString LogoLine1 = QStringLiteral("Software: Velka Funktechnik");

// Extension buttons
inline const QString Dig0 = SettingTexts::Dig0;
// Dig0 to Dig32 step by eight, one text per extension button, all taken from SettingTexts.
inline const QString Dig8 = SettingTexts::Dig8;
inline const QString Dig16 = SettingTexts::Dig16;
inline const QString Dig24 = SettingTexts::Dig24;
inline const QString Dig32 = SettingTexts::Dig32;

// Buttons
inline const QString ButRead = QStringLiteral("Gerät auslesen");
inline const QString ButWrite = QStringLiteral("Gerät programmieren");
inline const QString Bklopf = QStringLiteral("Anklopfen");
// ButCal names the writing of factory data, while HintCal below speaks of calibrating analog input
// and output.
inline const QString ButCal = QStringLiteral("Schreibe Werksdaten");

// Hints
inline const QString HintRead = QStringLiteral("Konfigurationsdaten vom Gerät auslesen");
inline const QString HintWrite = QStringLiteral("neue Konfigurationsdaten ins Gerät schreiben");
inline const QString HintCal = QStringLiteral("Analogeingang und Analogausgang kalibrieren");
inline const QString HintPread = QStringLiteral("Systemdaten (read only)");
// The range 1..99 is only told to the user here; this text enforces nothing.
inline const QString HintAdresse0 = QStringLiteral("Adresse des Masters im Funkverbund (1..99)");
// %1 takes the slave's number, so one text serves each slave.
inline const QString HintAdresseSlave = QStringLiteral("Adresse Slave%1 im Funkverbund (1..99)");
inline const QString HintSystemId = QStringLiteral("Adresse des Funksystems (alle Teilnehmer müssen dieselbe System-ID haben)");
inline const QString HintKanal = QStringLiteral("Frequenzkanal (1-5)");
inline const QString HintLeistung = QStringLiteral("Sendeleistung 1(min)..5(max)");
inline const QString HintZyklus = QStringLiteral("Sendeintervall der gegenseitigen Funkdaten");
inline const QString HintTimeout = QStringLiteral("Timeout Funkverbindung (nach dieser Zeit ohne Empfang der Gegenstelle wird ein Fehler erzeugt)");
inline const QString HintMitRs485 = QStringLiteral("selektiert, wenn eine Peripherieschaltung am RS485-Bus angesprochen werden soll");
inline const QString HintRs485Adr1 = QStringLiteral("RS485-Identifikationsadresse des 1. eigenen Datenwandlers");
inline const QString HintRs485Adr2 = QStringLiteral("RS485-Identifikationsadresse des 2. eigenen Datenwandlers");
inline const QString HintRsZyklus = QStringLiteral("Daten-Sendeintervall mit RS485-Peripherie");
inline const QString HintRsTimeout = QStringLiteral("Timeout RS485-Verbindung (nach dieser Zeit ohne Empfang der Peripherie wird ein Fehler erzeugt)");
inline const QString HintQana = QStringLiteral("Ausgabe-Analogwert von diesem Funkpartner");
inline const QString HintTabwerte = QStringLiteral("Definition Zuordnung der Ausgangswerte");

// Menus
inline const QString MenuDatei = QStringLiteral("&Datei");
// In menu texts & marks the letter Qt underlines and binds to Alt, so "&Neu" answers to N inside
// its menu; a literal ampersand needs "&&".
inline const QString MenuNeu = QStringLiteral("&Neu");
inline const QString MenuLaden = QStringLiteral("&Laden");
inline const QString MenuSpeichern = QStringLiteral("&Speichern");
inline const QString MenuExit = QStringLiteral("E&xit");
// The ellipsis is one character, not three dots; match it exactly when comparing texts.
inline const QString MenuDrucken = QStringLiteral("Drucken…");
inline const QString MenuPdf = QStringLiteral("Als PDF speichern…");
inline const QString ReportPrinted = QStringLiteral("Bericht gedruckt");
inline const QString PrintCancelled = QStringLiteral("Drucken abgebrochen");
inline const QString ReportTitle = QStringLiteral("Bericht als PDF speichern");
// Filters are written as description and pattern pairs separated by "|", not in the "Name (*.ext)"
// form QFileDialog reads directly.
inline const QString ReportFilter = QStringLiteral("PDF-Datei|*.pdf");
// Extensions are given without the dot, unlike file names such as ReportName.
inline const QString ReportExtension = QStringLiteral("pdf");
inline const QString ReportName = QStringLiteral("Bericht.pdf");
// These texts end in ": " so a path or an error text is appended after them.
inline const QString ReportSaved = QStringLiteral("Bericht gespeichert: ");
inline const QString ReportFailed = QStringLiteral("Fehler beim Speichern des Berichts: ");
inline const QString ReportCancelled = QStringLiteral("Speichern des Berichts abgebrochen");
inline const QString MenuKommunikation = QStringLiteral("&Kommunikation");
inline const QString MenuRead = QStringLiteral("Konfigration auslesen");
inline const QString MenuWrite = QStringLiteral("Konfiguration programmieren");
// The & stands before %1, so after arg(3) the text is "COM&3" and the port number becomes the menu
// shortcut.
inline const QString MenuCom = QStringLiteral("COM&%1");
inline const QString MenuFirmware = QStringLiteral("Firmware Update");
// %1 takes the number of files handed over, %2 the name of the first, the only one loaded.
inline const QString OnlyFirstFile = QStringLiteral("%1 Dateien übergeben, nur die erste wird geladen: %2");
// The two literals join at compile time into one line with no break; a line break comes only from
// an explicit \r\n, as in the questions below.
inline const QString FirmwareNotOpened = QStringLiteral(
    "Firmware-Dateien werden nur im Fenster \"Firmware Update\" geöffnet: ");
inline const QString MenuCompare = QStringLiteral("Mit Gerät vergleichen");
inline const QString CompareTitle = QStringLiteral("Vergleich mit Gerät");
inline const QString NoDifferences = QStringLiteral("Keine Unterschiede");
// Four column headers, left to right: address, setting, the value in the window and the value in
// the module.
inline const QStringList CompareColumns{QStringLiteral("Adresse"), QStringLiteral("Einstellung"),
                                        QStringLiteral("Fenster"), QStringLiteral("Gerät")};
inline const QString CompareCopy = QStringLiteral("Kopieren");
inline const QString CompareClose = QStringLiteral("Schließen");
inline const QString MenuTest = QStringLiteral("&Testfunktionen");
inline const QString MenuHilfe = QStringLiteral("&Hilfe");
// %1 takes the address shown in the menu entry.
inline const QString MenuHomepage = QStringLiteral("&homepage (%1)");
inline const QString MenuInfo = QStringLiteral("&Info");

// File menu
inline const QString FileFilter = QStringLiteral("Velka Konfigurationsfiles|*.VMC|all files|*.*");
inline const QString FileExtension = QStringLiteral("VMC");
inline const QString FileInitialName = QStringLiteral("default.VMC");
inline const QString OpenConfigTitle = QStringLiteral("Konfigurationsdaten aus Datei laden");
inline const QString SaveConfigTitle = QStringLiteral("Konfigurationsdateien archivieren");

// Read, write and the factory record: the questions before, and when they are declined
inline const QString AskRead = QStringLiteral("Daten vom Gerät auslesen?\r\n"
                                              " (die PC-Einstellungen werden überschrieben!)");
// ModuleExchange asks this in place of AskRead while the factory record is reading; declining it
// lets the read go on as a plain one.
inline const QString AskFactoryRead = QStringLiteral(
    "vor dem Schreiben der Werksdaten wird das Gerät ausgelesen!\r\n"
    " (die aktuellen PC-Einstellungen werden dabei überschrieben!)");
inline const QString AskWrite = QStringLiteral("Gerät mit Daten programmieren?\r\n"
                                               " (Gerätedaten werden überschrieben!)");
// Logged in red and framed when the user declines the matching question, as ModuleExchange does
// for read, write and compare.
inline const QString ReadCancelled = QStringLiteral("Vorgang \"Gerät auslesen\" vom Anwender ABGEBROCHEN!");
// Taken from WorkflowTexts, so window and workflow code share one wording.
inline const QString FactoryCancelled = WorkflowTexts::FactoryCancelled;
// The comparison overwrites nothing and says so.
inline const QString AskCompare = QStringLiteral("Gerät auslesen und mit den PC-Einstellungen vergleichen?\r\n"
                                                 " (die PC-Einstellungen bleiben unverändert)");
inline const QString CompareCancelled = QStringLiteral("Vorgang \"Vergleich\" vom Anwender ABGEBROCHEN!");
inline const QString WriteCancelled = QStringLiteral("Vorgang \"Gerät programmieren\" vom Anwender ABGEBROCHEN!");

// File menu, continued
inline const QString AskNeu = QStringLiteral("Alle Konfigurationsdaten auf Defaultwerte rücksetzen?\r\n"
                                             "(die alten Werte werden nicht automatisch gesichert!)");
inline const QString NeuAbgebrochen = QStringLiteral("\"Datei Neu\" abgebrochen!");
inline const QString DefaultGeladen = QStringLiteral("Default-Einstellung geladen");
inline const QString DateiGeladen = QStringLiteral("Datei geladen: ");
inline const QString LadenAbgebrochen = QStringLiteral("Datei Laden abgebrochen");
// Taken from ConfigFile::LoadFailed, so a failed load reads the same as the file code's own
// message.
inline const QString LadenFehler = ConfigFile::LoadFailed;
inline const QString Gespeichert = QStringLiteral("Daten erfolgreich gespeichert");
inline const QString SpeichernAbgebrochen = QStringLiteral("Speichern abgebrochen");
inline const QString SpeichernFehler = QStringLiteral("Fehler bei \"Datei speichern\"");
// Saving the information log
inline const QString ProtokollSpeichern = QStringLiteral("Protokoll speichern…");
inline const QString ProtokollTitle = QStringLiteral("Protokoll speichern");
// Two filter entries: plain text, and HTML that keeps the colours; ProtokollExtension makes txt
// the default.
inline const QString ProtokollFilter = QStringLiteral("Textdatei|*.txt|HTML-Datei (mit Farben)|*.html");
inline const QString ProtokollExtension = QStringLiteral("txt");
inline const QString ProtokollName = QStringLiteral("Protokoll.txt");
inline const QString ProtokollGespeichert = QStringLiteral("Protokoll gespeichert: ");
// Ends in ": " so the reason for the failure is appended.
inline const QString ProtokollFehler = QStringLiteral("Fehler beim Speichern des Protokolls: ");

// Display
inline const QString MasterSource = QStringLiteral("Master");
inline const QString SlaveSource = QStringLiteral("Slave");
// Taken from SettingTexts, so times carry the same unit wherever SettingTexts is used.
inline const QString TimeUnit = SettingTexts::TimeUnit;
} // namespace MainTexts

// ---- The installation plan: the menu "Anlage", its dialogs, questions and log lines ----
namespace MainTexts {
// Reopening MainTexts adds to the same namespace; a name reused here would clash with one above.
inline const QString MenuAnlage = QStringLiteral("&Anlage");
inline const QString MenuAnlageNeu = QStringLiteral("Neu");
inline const QString MenuAnlageOeffnen = QStringLiteral("Öffnen…");
inline const QString MenuAnlageSpeichern = QStringLiteral("Speichern");
inline const QString MenuAnlageSpeichernUnter = QStringLiteral("Speichern unter…");
inline const QString MenuAnlageSchliessen = QStringLiteral("Schließen");
inline const QString MenuStationAdd = QStringLiteral("Station hinzufügen");
inline const QString MenuStationRemove = QStringLiteral("Station entfernen");
inline const QString MenuAnlagePruefen = QStringLiteral("Anlage prüfen");
inline const QString MenuGeraetPruefen = QStringLiteral("Gerät der Anlage prüfen");

// Plans use their own extension VMA, so the dialogs for plans and for configurations offer each
// other's files only under "all files".
inline const QString PlanFilter = QStringLiteral("Velka Anlagen|*.VMA|all files|*.*");
inline const QString PlanExtension = QStringLiteral("VMA");
inline const QString PlanInitialName = QStringLiteral("Anlage.VMA");
inline const QString OpenPlanTitle = QStringLiteral("Anlage öffnen");
inline const QString SavePlanTitle = QStringLiteral("Anlage speichern");

// The title while a plan is open: the plan's name (or its file's), the station, unsaved "*".
inline const QString TitlePlan = QStringLiteral("   Anlage \"%1\" – %2%3");
inline const QString UnnamedPlan = QStringLiteral("neu");
// TitlePlan and PanelPlan take three values; calling arg once per value would let a "%2" inside a
// plan name be replaced as well, which the multi-argument arg avoids by filling all of them in one
// pass.
inline const QString PanelPlan = QStringLiteral("Anlage %1: %2%3");

// %1 in these lines takes the station.
inline const QString PlanNew = QStringLiteral("Neue Anlage mit Station %1");
// Names the roles a configuration may have, Master and Slave1 to Slave4, for a configuration with
// none.
inline const QString PlanNoRole = QStringLiteral("Die Konfiguration hat keine Rolle (Master oder Slave1..Slave4)");
inline const QString PlanLoaded = QStringLiteral("Anlage geladen: ");
inline const QString PlanLoadFailed = QStringLiteral("Fehler bei Anlage Laden");
inline const QString PlanOpenCancelled = QStringLiteral("Öffnen der Anlage abgebrochen");
inline const QString PlanSaved = QStringLiteral("Anlage gespeichert: ");
inline const QString PlanSaveFailed = QStringLiteral("Fehler bei \"Anlage speichern\": ");
inline const QString PlanSaveCancelled = QStringLiteral("Speichern der Anlage abgebrochen");
inline const QString PlanClosed = QStringLiteral("Anlage geschlossen");
inline const QString PlanCloseCancelled = QStringLiteral("Schließen der Anlage abgebrochen");
inline const QString StationAdded = QStringLiteral("Station %1 zur Anlage hinzugefügt");
inline const QString StationRemoved = QStringLiteral("Station %1 aus der Anlage entfernt");
inline const QString StationRemoveCancelled = QStringLiteral("Entfernen der Station abgebrochen");
inline const QString StationReset = QStringLiteral("Station %1: Default-Einstellung mit den Einstellungen der Anlage geladen");
inline const QString StationRead = QStringLiteral("Gerät in Station %1 der Anlage übernommen");
// %1 counts errors and %2 hints; PlanCheckedClean is the line for a check with no findings at all.
inline const QString PlanChecked = QStringLiteral("Anlage geprüft: %1 Fehler, %2 Hinweis");
inline const QString PlanCheckedClean = QStringLiteral("Anlage geprüft: keine Befunde");

// Each of these questions has a second line, after \r\n and a space, that says what is lost or
// kept.
inline const QString AskClosePlan = QStringLiteral("Die Anlage hat ungespeicherte Änderungen. Trotzdem schließen?\r\n"
                                                   " (die Änderungen gehen verloren!)");
inline const QString AskQuitWithPlan = QStringLiteral("Die Anlage hat ungespeicherte Änderungen. Programm beenden?\r\n"
                                                      " (die Änderungen gehen verloren!)");
inline const QString AskRemoveStation = QStringLiteral("Station %1 aus der Anlage entfernen?\r\n"
                                                       " (ihre Konfiguration geht verloren!)");
inline const QString AskNeuStation = QStringLiteral("Station %1 auf Defaultwerte rücksetzen?\r\n"
                                                    " (die gemeinsamen Einstellungen der Anlage bleiben)");
inline const QString AskReadStation = QStringLiteral("Daten vom Gerät in Station %1 der Anlage auslesen?\r\n"
                                                     " (die Einstellungen der Station werden überschrieben!)");
// %1 occurs twice, and QString::arg replaces every %1 with the same value, so one call fills both;
// %2 then takes what the module is instead.
inline const QString AskReadOther = QStringLiteral("Das Gerät ist nicht Station %1 der Anlage:\r\n"
                                                   " %2. Trotzdem in Station %1 übernehmen?");
inline const QString AskWriteStation = QStringLiteral("Gerät mit Station %1 der Anlage programmieren?\r\n"
                                                      " (Gerätedaten werden überschrieben!)");
inline const QString AskWriteOther = QStringLiteral("Das Gerät ist nicht Station %1 der Anlage:\r\n"
                                                    " %2. Trotzdem mit Station %1 programmieren?");
inline const QString AskComparePlan = QStringLiteral("Gerät auslesen und mit der Anlage vergleichen?\r\n"
                                                     " (die Anlage bleibt unverändert)");
// %1 names the station the module is compared with.
inline const QString ComparePlanTitle = QStringLiteral("Vergleich mit %1 der Anlage");

// The findings of "Anlage prüfen".
inline const QString FindingsTitle = QStringLiteral("Prüfung der Anlage");
// Four headers, left to right: severity, station, setting and finding.
inline const QStringList FindingsColumns{QStringLiteral("Gewicht"), QStringLiteral("Station"),
                                         QStringLiteral("Einstellung"), QStringLiteral("Befund")};
// The text for a check with nothing to list, like NoDifferences for a comparison.
inline const QString NoFindings = QStringLiteral("Keine Befunde");
} // namespace MainTexts
