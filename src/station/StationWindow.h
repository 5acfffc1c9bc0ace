#pragma once

#include "core/station/Recipe.h"
#include "core/station/SlotPorts.h"
#include "core/station/UnitRecord.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>

class Clock;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class Station;
class StationJournal;
class StationTile;
class UserInteraction;
class YieldDialog;

// What velka-station is started with.
struct StationOptions
{
    QString recipe;           // a recipe file; empty: choose one in the window
    QList<SlotPort> slotPorts; // empty: the station's own file on this PC
    QString journal;          // where the journal is; empty: the default one
    QString station;          // empty: the host name
    QString operatorName;
    QString workOrder;
    bool manualStart = false;
};

// The operator's window: the recipe, a tile per slot, the totals, the last units, the work
// order and the operator, start and stop. It binds to the station of the core and never waits
// for the database: the journal is opened and read on threads of their own.
class StationWindow : public QMainWindow
{
    Q_OBJECT
public:
    StationWindow(const StationOptions &options, UserInteraction &ui, const Clock &clock, QWidget *parent = nullptr);
    ~StationWindow() override;

    // A recipe file, as the file dialog, the command line or a drop gives it. Refused while the
    // station runs; a recipe that does not load leaves the one before in place.
    bool openRecipe(const QString &path);
    void startStation();
    void stopStation();
    // Enter, or "Alle bereiten starten": every slot whose module waits for the operator.
    void startWaitingSlots();

    bool isJournalOpen() const { return m_journal != nullptr; }
    bool isRunning() const;
    bool unitsRunning() const;
    Station *station() const { return m_station.get(); }
    const QList<StationTile *> &tiles() const { return m_tiles; }
    QStringList slotLog(int index) const { return m_slotLogs.value(index); }
    QString statusText() const;
    YieldDialog *showYield();

    // Where the station's own list of slots is kept on this PC.
    static QString slotFilePath();

signals:
    void journalOpened();
    void stationFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildWindow();
    void openJournal();
    void chooseRecipe();
    void showRecipe();
    void updateControls();
    void updateTile(int index);
    void updateTotals();
    void showSlotLog(int index);
    void appendLog(int index, const QString &line);
    void onUnitEnded(int index, const UnitRecord &record);
    void onStationFinished();
    void say(const QString &text);

    StationOptions m_options;
    UserInteraction &m_ui;
    const Clock &m_clock;
    QString m_journalLocation;
    QString m_slotProblem;
    std::unique_ptr<LoadedRecipe> m_recipe;
    std::unique_ptr<StationJournal> m_journal;
    std::unique_ptr<Station> m_station;
    bool m_closeWhenStopped = false;

    QLabel *m_recipeName = nullptr;
    QLabel *m_recipeHash = nullptr;
    QLabel *m_recipeFiles = nullptr;
    QLabel *m_totals = nullptr;
    QLineEdit *m_workOrder = nullptr;
    QLineEdit *m_operator = nullptr;
    QPushButton *m_startStop = nullptr;
    QPushButton *m_startAll = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_journalState = nullptr;
    QTableWidget *m_recent = nullptr;
    QList<StationTile *> m_tiles;
    QList<qint64> m_unitStartMs;
    QList<QStringList> m_slotLogs;
    QList<QPointer<QPlainTextEdit>> m_openLogs;
    QPointer<YieldDialog> m_yield;
    QTimer m_tick; // the running units' times and the units of the last hour
};
