#pragma once

#include "ui/main/PlanFindingsDialog.h"

#include <QObject>
#include <QPointer>

#include <array>

class Clock;
class ConfigDocument;
class ConfigView;
class ModuleExchange;
class ModuleSession;
class PlanDocument;
class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class UserInteraction;
struct CompareResult;

// The menu "Anlage" and what an open installation plan changes in the main window: the plan's
// files, the station chooser, the checks and their findings, a module checked against the
// plan, and the window's device buttons, "Neu" and the report acting on the chosen station.
// Without a plan it does nothing but offer its menu.
class PlanControl : public QObject
{
    Q_OBJECT
public:
    enum Item { New, Open, Save, SaveAs, Close, Remove, Check, CheckModule, ItemCount };

    PlanControl(QMainWindow &window, ConfigDocument &document, ModuleSession &session, ModuleExchange &exchange,
                UserInteraction &ui, ConfigView &view, const Clock &clock);

    PlanDocument &plan() const { return *m_plan; }
    bool isOpen() const;
    QAction *item(Item which) const { return m_items[which]; }
    QAction *stationItem(int role) const { return m_stationItems[size_t(role)]; }
    QAction *addItem(int role) const { return m_addItems[size_t(role)]; }
    // The status bar's panel with the plan and its station; hidden without a plan.
    QLabel *panel() const { return m_panel; }
    PlanFindingsDialog *findingsDialog() const { return m_findings; }

    // The menu's items.
    void MAnlageNeuClick();
    void MAnlageOeffnenClick();
    void MAnlageSpeichernClick();
    void MAnlageSpeichernUnterClick();
    // False when the person kept the plan open.
    bool MAnlageSchliessenClick();
    void MStationClick(int role);
    void MStationAddClick(int role);
    void MStationRemoveClick();
    void MAnlagePruefenClick();
    void MGeraetPruefenClick();

    // A plan file handed over by the desktop, opened as "Öffnen…" opens it.
    void openFile(const QString &path);
    // While a plan is open: the window's read, write and "Neu" act on the chosen station.
    void readStation();
    void writeStation();
    void resetStation();
    // The report of the whole installation.
    QString reportHtml() const;
    // Whether the program may end: asks when the plan has unsaved changes.
    bool mayQuit();

signals:
    // What the title shows after the program's own: the plan and its station; empty without.
    void titleChanged(const QString &suffix);
    void beepRequested();

private:
    void buildMenu(QMainWindow &window);
    void showPlan();
    bool closeAsked(const QString &cancelled);
    bool saveTo(const QString &path);
    void showFinding(int role, int word);
    // The module read for a station: `role` the station it was read for.
    void stationRead(int role, quint64 opening, const CompareResult &result);
    void stationWriteChecked(int role, quint64 opening, const CompareResult &result);
    void moduleChecked(const CompareResult &result);

    ConfigDocument &m_document;
    ModuleSession &m_session;
    ModuleExchange &m_exchange;
    UserInteraction &m_ui;
    ConfigView &m_view;
    const Clock &m_clock;
    QWidget &m_window;
    PlanDocument *m_plan = nullptr;
    QMenu *m_menu = nullptr;
    QLabel *m_panel = nullptr; // the status bar names plan and station
    std::array<QAction *, ItemCount> m_items{};
    std::array<QAction *, 5> m_stationItems{};
    std::array<QAction *, 5> m_addItems{};
    QPointer<PlanFindingsDialog> m_findings;
    QString m_openName;
};
