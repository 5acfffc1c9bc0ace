/*
 * Runs the operator's window of a station. It takes the slots from the options or from the
 * station's slot file and opens the journal on a thread of its own. It loads a recipe, and on
 * Start builds a Station over the recipe, journal and slots. The Station's signals feed the tiles,
 * a log per slot, the table of recent units and the totals line, and a one-second timer redraws
 * tiles and totals so unit times advance. A Station is dropped when another recipe opens and
 * rebuilt on each start. A close while units run first stops or aborts them, then closes once the
 * station reports it has finished.
 */
#include "station/StationWindow.h"

#include "core/session/ModuleSession.h"
#include "core/station/Station.h"
#include "core/station/StationJournal.h"
#include "core/workflow/Clock.h"
#include "journal/SqliteJournal.h"
#include "station/OffThread.h"
#include "station/StationTexts.h"
#include "station/StationTile.h"
#include "station/YieldDialog.h"
#include "ui/common/UserInteraction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSysInfo>
#include <QTableWidget>
#include <QVBoxLayout>

using SlotSteps::State;

namespace {

// The recent-units table keeps at most this many rows; the oldest row goes as a new one is put on
// top.
constexpr int RecentUnits = 200;

QLabel *bigLabel(int pointSize, QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A share below 0 means no yield yet and shows the dash. Otherwise the 0..1 share becomes a
// percent with one decimal, so 0.875 gives "87.5 %".
QString percentText(double share)
{
    return share < 0 ? StationTexts::NoYield : QString::number(share * 100.0, 'f', 1) + QStringLiteral(" %");
}

// The log stamp uses the machine's local time of day, not the injected clock.
QString nowText() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

} // namespace

StationWindow::StationWindow(const StationOptions &options, UserInteraction &ui, const Clock &clock, QWidget *parent)
    : QMainWindow(parent)
    , m_options(options)
    , m_ui(ui)
    , m_clock(clock)
    , m_journalLocation(options.journal.isEmpty() ? defaultJournalPath() : options.journal)
{
    // Without --station the host name is recorded, so each unit carries a station name.
    if (m_options.station.isEmpty())
        m_options.station = QSysInfo::machineHostName();
    // The slots: from the command line, else from the station's own file.
    if (m_options.slotPorts.isEmpty()) {
        // The file is read only when the command line gave no slots. A file that cannot be opened
        // leaves the list empty, which is reported below.
        QFile file(slotFilePath());
        if (file.open(QIODevice::ReadOnly)) {
            // At most 64 KiB of the file is read.
            const SlotPortList list = parseSlotFile(QString::fromUtf8(file.read(64 * 1024)));
            m_options.slotPorts = list.slotPorts;
            // A parse error from the file is prefixed with its path so the operator knows which
            // file to fix.
            m_slotProblem = list.error.isEmpty() ? QString() : slotFilePath() + QStringLiteral(": ") + list.error;
        }
    }
    // The list is checked whatever its source, unless the file already reported a problem. An
    // empty list with no other problem gets the NoSlots text naming the file.
    if (m_slotProblem.isEmpty())
        m_slotProblem = slotListProblem(m_options.slotPorts);
    if (m_slotProblem.isEmpty() && m_options.slotPorts.isEmpty())
        m_slotProblem = StationTexts::NoSlots.arg(slotFilePath());

    // Called only once the slot list is final, because buildWindow makes one tile per slot.
    buildWindow();
    // The tick keeps running times on the tiles moving even when the station sends nothing.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        for (int i = 0; i < m_tiles.size(); ++i)
            updateTile(i);
        updateTotals();
    });
    m_tick.start();
    // The recipe opens before the journal. The journal arrives later from its thread, so Start
    // stays disabled until then.
    if (!m_options.recipe.isEmpty())
        openRecipe(m_options.recipe);
    // Said after the recipe message, so a slot problem is what remains in the status line.
    if (!m_slotProblem.isEmpty())
        say(m_slotProblem);
    openJournal();
}

StationWindow::~StationWindow()
{
    // The station's slots write into the journal until they go.
    m_station.reset();
}

QString StationWindow::slotFilePath()
{
    // The slot file lives in the application's writable config folder as slots.txt.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("slots.txt"));
}

void StationWindow::buildWindow()
{
    setWindowTitle(StationTexts::WindowTitle);
    setAcceptDrops(true);
    QMenu *file = menuBar()->addMenu(StationTexts::MenuFile);
    // The object name lets updateControls find this action again with findChild.
    QAction *open = file->addAction(StationTexts::OpenRecipe, this, &StationWindow::chooseRecipe);
    open->setObjectName(QStringLiteral("openRecipe"));
    file->addAction(StationTexts::ShowYield, this, &StationWindow::showYield);
    file->addSeparator();
    file->addAction(StationTexts::Quit, this, &QWidget::close);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    // The recipe and the totals.
    m_recipeName = bigLabel(16, central);
    m_recipeName->setObjectName(QStringLiteral("recipeName"));
    m_recipeHash = new QLabel(central);
    m_recipeHash->setObjectName(QStringLiteral("recipeHash"));
    m_recipeHash->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_recipeFiles = new QLabel(central);
    m_recipeFiles->setObjectName(QStringLiteral("recipeFiles"));
    m_totals = bigLabel(18, central);
    m_totals->setObjectName(QStringLiteral("totals"));
    layout->addWidget(m_recipeName);
    layout->addWidget(m_recipeHash);
    layout->addWidget(m_recipeFiles);
    layout->addWidget(m_totals);

    // The people and the station's buttons.
    auto *controls = new QHBoxLayout;
    // Both fields start with the command-line values; startStation reads them again when the
    // station starts.
    m_workOrder = new QLineEdit(m_options.workOrder, central);
    m_workOrder->setObjectName(QStringLiteral("workOrder"));
    m_operator = new QLineEdit(m_options.operatorName, central);
    m_operator->setObjectName(QStringLiteral("operatorName"));
    QFont entry = m_workOrder->font();
    entry.setPointSize(14);
    m_workOrder->setFont(entry);
    m_operator->setFont(entry);
    m_startStop = new QPushButton(StationTexts::StartStation, central);
    m_startStop->setObjectName(QStringLiteral("startStop"));
    m_startAll = new QPushButton(StationTexts::StartAll, central);
    m_startAll->setObjectName(QStringLiteral("startAll"));
    // The start-all button only exists for manual start.
    m_startAll->setVisible(m_options.manualStart);
    for (QPushButton *button : {m_startStop, m_startAll})
        button->setFont(entry);
    controls->addWidget(new QLabel(StationTexts::WorkOrder, central));
    controls->addWidget(m_workOrder, 2);
    controls->addWidget(new QLabel(StationTexts::OperatorName, central));
    controls->addWidget(m_operator, 1);
    controls->addWidget(m_startStop);
    controls->addWidget(m_startAll);
    layout->addLayout(controls);
    // A scanner types the order and Enter; the next scan replaces it.
    connect(m_workOrder, &QLineEdit::returnPressed, this, [this] {
        m_workOrder->setText(m_workOrder->text().trimmed());
        if (m_station)
            m_station->setWorkOrder(m_workOrder->text());
        m_workOrder->selectAll();
        // Re-run so the work-order warning clears once the station no longer waits for an order.
        updateControls();
    });
    // Also fires when focus leaves the field, so a typed order reaches the running station without
    // a scanner's Enter.
    connect(m_workOrder, &QLineEdit::editingFinished, this, [this] {
        if (m_station)
            m_station->setWorkOrder(m_workOrder->text().trimmed());
        updateControls();
    });
    // A changed name reaches a running station. Before Start the field is read in startStation.
    connect(m_operator, &QLineEdit::editingFinished, this, [this] {
        if (m_station)
            m_station->setOperatorName(m_operator->text().trimmed());
    });
    // One button toggles between starting and stopping, based on isRunning.
    connect(m_startStop, &QPushButton::clicked, this, [this] { isRunning() ? stopStation() : startStation(); });
    connect(m_startAll, &QPushButton::clicked, this, &StationWindow::startWaitingSlots);

    // A tile per slot, as many columns as fit four across.
    auto *tiles = new QWidget(central);
    auto *grid = new QGridLayout(tiles);
    // The column count is the slot count clamped to 1..4. For example, 6 slots give 4 columns, and
    // slots 5 and 6 sit in row 1, columns 0 and 1.
    const int columns = int(std::min<qsizetype>(4, std::max<qsizetype>(1, m_options.slotPorts.size())));
    for (int i = 0; i < m_options.slotPorts.size(); ++i) {
        auto *tile = new StationTile(tiles);
        tile->setObjectName(QStringLiteral("tile%1").arg(i + 1));
        grid->addWidget(tile, i / columns, i % columns);
        // The captured index is the slot's position in m_options.slotPorts. startStation adds the
        // slots in that order, so it is also the station's slot index.
        connect(tile, &StationTile::clicked, this, [this, i] { showSlotLog(i); });
        connect(tile, &StationTile::startClicked, this, [this, i] {
            // Without a station the tile's button does nothing.
            if (m_station)
                m_station->stationSlots()[size_t(i)]->handle(SlotSteps::Event::OperatorStart);
        });
        // These four lists run parallel, one entry per slot: the tile, the running unit's start
        // time (0 for none), the log lines, and the open log view.
        m_tiles << tile;
        m_unitStartMs << 0;
        m_slotLogs << QStringList();
        // The QPointer turns null when the log dialog, and its text edit with it, is deleted on
        // close.
        m_openLogs << QPointer<QPlainTextEdit>();
    }
    auto *scroll = new QScrollArea(central);
    scroll->setWidget(tiles);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 3);

    // The last units, newest first.
    m_recent = new QTableWidget(0, 5, central);
    m_recent->setObjectName(QStringLiteral("recentUnits"));
    m_recent->setHorizontalHeaderLabels({StationTexts::ColumnTime, StationTexts::ColumnSlot, StationTexts::ColumnSerial,
                                         StationTexts::ColumnOutcome, StationTexts::ColumnReason});
    m_recent->horizontalHeader()->setStretchLastSection(true);
    m_recent->verticalHeader()->hide();
    m_recent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_recent, 1);
    setCentralWidget(central);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_journalState = new QLabel(this);
    m_journalState->setObjectName(QStringLiteral("journalState"));
    statusBar()->addWidget(m_message, 1);
    statusBar()->addPermanentWidget(m_journalState);
    // Before any station exists, tiles are drawn from the options in the Stopped state.
    for (int i = 0; i < m_tiles.size(); ++i)
        updateTile(i);
    showRecipe();
    updateTotals();
    updateControls();
    resize(1280, 900);
}

// ---- The journal ----

void StationWindow::openJournal()
{
    // Until the open finishes, Start stays disabled because m_journal is still null.
    m_journalState->setText(StationTexts::JournalOpening.arg(m_journalLocation));
    struct Opened
    {
        std::unique_ptr<StationJournal> journal;
        QString error;
    };
    // The work runs on another thread, so it gets copies and never touches the window's members.
    const QString location = m_journalLocation;
    const QString station = m_options.station;
    QThread *windowThread = thread();
    runOffThread<Opened>(
        this,
        [location, station, windowThread] {
            QString error;
            // Opening a file or a database server may take time, so it happens off the window's
            // thread and the window never waits for it.
            std::unique_ptr<StationJournal> journal = openStationJournal(location, station, {}, &error);
            // It answers on the thread it belongs to: the window's.
            if (journal)
                journal->moveToThread(windowThread);
            return Opened{std::move(journal), error};
        },
        [this](Opened opened) {
            // On failure the reason shows both in the status bar and as the message. m_journal
            // stays null, so the station cannot start.
            if (!opened.journal) {
                m_journalState->setText(StationTexts::JournalRefused.arg(opened.error));
                say(StationTexts::JournalRefused.arg(opened.error));
                return;
            }
            // The window owns the journal. The Station only gets a reference to it in
            // startStation.
            m_journal = std::move(opened.journal);
            m_journalState->setText(StationTexts::JournalOpen.arg(m_journalLocation));
            // An empty status from the journal means it is back to normal, so the location is
            // shown again.
            connect(m_journal.get(), &StationJournal::statusChanged, this, [this](const QString &text) {
                m_journalState->setText(text.isEmpty() ? StationTexts::JournalOpen.arg(m_journalLocation) : text);
            });
            // Attempts left open by an earlier run are reported only by their count.
            if (const QStringList interrupted = m_journal->interruptedAttempts(); !interrupted.isEmpty())
                say(StationTexts::JournalInterrupted.arg(interrupted.size()));
            updateControls();
            emit journalOpened();
        });
}

// ---- The recipe ----

void StationWindow::chooseRecipe()
{
    FileDialogRequest request;
    request.title = StationTexts::RecipeDialogTitle;
    request.filter = StationTexts::RecipeFilter;
    request.defaultExtension = QStringLiteral("recipe");
    // The dialog suggests the current recipe's path only when one is loaded.
    request.initialName = m_recipe ? m_options.recipe : QString();
    const QString path = m_ui.askOpenFileName(request);
    if (!path.isEmpty())
        openRecipe(path);
}

bool StationWindow::openRecipe(const QString &path)
{
    // Changing the recipe is refused while a station runs, which also keeps the running Station's
    // recipe alive.
    if (isRunning()) {
        say(StationTexts::RecipeWhileRunning);
        return false;
    }
    // The new recipe is loaded into its own object, so a bad file leaves the current recipe and
    // station untouched.
    auto loaded = std::make_unique<LoadedRecipe>(loadRecipe(path));
    if (!loaded->ok()) {
        say(StationTexts::RecipeRefused.arg(loaded->error));
        return false;
    }
    // The station of the recipe before goes with it; its tiles keep their last results.
    m_station.reset();
    // The old LoadedRecipe is freed here, after the station that used it has already been reset.
    m_recipe = std::move(loaded);
    m_options.recipe = path;
    say(StationTexts::RecipeLoaded.arg(QFileInfo(path).fileName()));
    showRecipe();
    updateControls();
    return true;
}

void StationWindow::showRecipe()
{
    if (!m_recipe) {
        m_recipeName->setText(StationTexts::NoRecipe);
        m_recipeHash->clear();
        m_recipeFiles->clear();
        return;
    }
    const Recipe &r = m_recipe->recipe;
    m_recipeName->setText(StationTexts::Recipe.arg(r.name));
    // The stored hash is turned into text as Latin-1.
    m_recipeHash->setText(StationTexts::RecipeHash.arg(QString::fromLatin1(m_recipe->recipeSha256)));
    m_recipeFiles->setText(StationTexts::RecipeFiles.arg(
        r.firmwarePath.isEmpty() ? StationTexts::NoFirmware : QFileInfo(r.firmwarePath).fileName(),
        QFileInfo(r.configPath).fileName()));
}

// ---- The station ----

bool StationWindow::isRunning() const
{
    // A station that exists but has finished counts as stopped, so Start and another recipe become
    // possible again.
    return m_station && !m_station->isFinished();
}

bool StationWindow::unitsRunning() const
{
    if (!m_station)
        return false;
    for (const auto &slot : m_station->stationSlots()) {
        // Only Starting and Running count as a unit in progress; other states such as Ready or
        // TakeOut do not.
        if (slot->state() == State::Starting || slot->state() == State::Running)
            return true;
    }
    return false;
}

void StationWindow::startStation()
{
    // The same conditions as the enabling of Start in updateControls, checked again because this
    // can be called directly.
    if (isRunning() || !m_recipe || !m_journal || !m_slotProblem.isEmpty())
        return;
    // The finished station of the previous run is dropped before the new one is built.
    m_station.reset();
    Station::Setup setup;
    setup.station = m_options.station;
    // The operator's name and the order come from the fields as they are now, trimmed, not from
    // the command line.
    setup.operatorName = m_operator->text().trimmed();
    setup.workOrder = m_workOrder->text().trimmed();
    setup.manualStart = m_options.manualStart;
    m_station = std::make_unique<Station>(*m_recipe, *m_journal, setup, m_clock);
    // Slots are added in option order, so station slot i and tile i are the same slot.
    for (const SlotPort &slot : std::as_const(m_options.slotPorts))
        m_station->addSlot(slot);
    Station *station = m_station.get();
    connect(station, &Station::slotChanged, this, [this](int index) {
        const SlotView &view = m_station->stationSlots()[size_t(index)]->view();
        // When a running step reports 0 percent, its name goes into the slot's log.
        if (view.state == State::Running && view.step && view.percent == 0)
            appendLog(index, stepText(*view.step));
        updateTile(index);
    });
    connect(station, &Station::unitBegun, this, [this](int index, const UnitRecord &r) {
        // The start time drives the tile's unit time. The log is cleared so it holds only the
        // current unit, in memory and in an open log view.
        m_unitStartMs[index] = r.startMs;
        m_slotLogs[index].clear();
        if (m_openLogs[index])
            m_openLogs[index]->clear();
        // A negative serial means none was read, so it shows "?".
        appendLog(index, StationTexts::Serial.arg(r.moduleSerial < 0 ? QStringLiteral("?") : QString::number(r.moduleSerial))
                             + (r.rework ? StationTexts::Rework : QString()));
    });
    connect(station, &Station::unitEnded, this, &StationWindow::onUnitEnded);
    connect(station, &Station::notice, this, [this](int index, const QString &text) {
        appendLog(index, text);
        // A notice goes both to the slot's log and to the status line, prefixed with the slot's
        // name.
        say(m_options.slotPorts[index].name + QStringLiteral(": ") + text);
    });
    connect(station, &Station::journalFailed, this,
            [this](const QString &reason) { say(StationTexts::JournalFailed.arg(reason)); });
    connect(station, &Station::setupChanged, this, &StationWindow::updateControls);
    connect(station, &Station::finished, this, &StationWindow::onStationFinished);
    // Each slot's module session log lines are connected by slot index, so they land in that
    // slot's log.
    for (size_t i = 0; i < m_station->stationSlots().size(); ++i) {
        // What the module's workflows tell, as the slot's log.
        connect(&m_station->stationSlots()[i]->session(), &ModuleSession::logged, this,
                [this, i](const LogEntry &entry) { appendLog(int(i), entry.text); });
    }
    m_station->start();
    m_message->clear();
    updateControls();
}

void StationWindow::stopStation()
{
    if (!isRunning())
        return;
    say(StationTexts::Stopping);
    // stop() lets running units finish. updateControls then disables the button, because the
    // station reports that it is stopping.
    m_station->stop();
    updateControls();
}

void StationWindow::startWaitingSlots()
{
    if (m_station)
        m_station->startWaitingSlots();
}

void StationWindow::onUnitEnded(int index, const UnitRecord &r)
{
    // Zero marks that no unit runs on this slot any more.
    m_unitStartMs[index] = 0;
    const QString outcome = unitOutcomeName(r.outcome) + (r.rework ? StationTexts::Rework : QString());
    QString reason;
    // A pass has no reason. Otherwise the reason is the failed step, if any, a dash, then the
    // reason from code and text.
    if (r.outcome != UnitOutcome::Pass)
        reason = (r.failedStep ? stepText(*r.failedStep) + QStringLiteral(" – ") : QString())
            + reasonText(r.reasonCode, r.reasonText);
    appendLog(index, reason.isEmpty() ? outcome : outcome + QStringLiteral(": ") + r.reasonText);
    // The newest unit goes in row 0.
    m_recent->insertRow(0);
    const QStringList cells = {QDateTime::fromMSecsSinceEpoch(r.endMs).toString(QStringLiteral("HH:mm:ss")),
                               r.slot,
                               r.moduleSerial < 0 ? QStringLiteral("–") : QString::number(r.moduleSerial),
                               outcome,
                               reason};
    for (int c = 0; c < cells.size(); ++c)
        m_recent->setItem(0, c, new QTableWidgetItem(cells[c]));
    // With 201 rows, row 200, the oldest, is removed, keeping the table at RecentUnits rows.
    if (m_recent->rowCount() > RecentUnits)
        m_recent->removeRow(RecentUnits);
    updateTile(index);
    updateTotals();
}

void StationWindow::onStationFinished()
{
    updateControls();
    emit stationFinished();
    // A close that was postponed until the units finished happens now.
    if (m_closeWhenStopped)
        close();
}

// ---- What the window shows ----

void StationWindow::updateTile(int index)
{
    // The index arrives from signals and lambdas, so it is checked before the parallel lists are
    // used.
    if (index < 0 || index >= m_tiles.size())
        return;
    SlotView view;
    if (m_station) {
        view = m_station->stationSlots()[size_t(index)]->view();
    } else {
        // Without a station the tile shows the configured name and port as Stopped.
        view.name = m_options.slotPorts[index].name;
        view.port = m_options.slotPorts[index].port;
        view.state = State::Stopped;
    }
    // The look depends on the current clock time for the unit's elapsed time. It is compared first
    // so a tile repaints only when something shown changed.
    const TileLook look = tileLook(view, m_options.manualStart, m_unitStartMs[index], m_clock.utcMs());
    if (look != m_tiles[index]->look())
        m_tiles[index]->setLook(look);
}

void StationWindow::updateTotals()
{
    if (!m_station) {
        // Before the first start: zero counts and the dash for yield.
        m_totals->setText(StationTexts::Totals.arg(0).arg(0).arg(StationTexts::NoYield).arg(0));
        return;
    }
    const StationTotals t = m_station->totals();
    m_totals->setText(StationTexts::Totals.arg(t.passed).arg(t.failed).arg(percentText(t.firstPassYield)).arg(t.unitsLastHour));
}

void StationWindow::updateControls()
{
    const bool running = isRunning();
    const bool stopping = running && m_station->isStopping();
    m_startStop->setText(running ? StationTexts::StopStation : StationTexts::StartStation);
    // While running the button stops the station unless a stop is already under way. While stopped
    // it needs a recipe, an open journal and a good slot list.
    m_startStop->setEnabled(running ? !stopping : m_recipe && m_journal && m_slotProblem.isEmpty());
    m_startAll->setEnabled(running && !stopping);
    // Found by the object name set in buildWindow.
    if (QAction *open = findChild<QAction *>(QStringLiteral("openRecipe")))
        open->setEnabled(!running);
    // The work-order warning replaces the message while the station waits for an order. Once it no
    // longer waits, it is cleared only if it is still the shown message, so later messages stay.
    if (running && m_station->waitsForWorkOrder())
        say(StationTexts::WorkOrderNeeded);
    else if (m_message->text() == StationTexts::WorkOrderNeeded)
        m_message->clear();
}

void StationWindow::say(const QString &text)
{
    m_message->setText(text);
}

QString StationWindow::statusText() const
{
    return m_message->text();
}

void StationWindow::appendLog(int index, const QString &line)
{
    // Lines are kept even with no dialog open, so opening the log later shows the unit so far.
    const QString stamped = nowText() + QLatin1Char(' ') + line;
    m_slotLogs[index] << stamped;
    if (m_openLogs[index])
        m_openLogs[index]->appendPlainText(stamped);
}

void StationWindow::showSlotLog(int index)
{
    // An open log is brought to the front instead of opening a second one.
    if (m_openLogs[index]) {
        m_openLogs[index]->window()->raise();
        return;
    }
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("slotLog%1").arg(index + 1));
    dialog->setWindowTitle(StationTexts::SlotLogTitle.arg(m_options.slotPorts[index].name));
    auto *text = new QPlainTextEdit(dialog);
    text->setReadOnly(true);
    // The dialog starts with the lines collected so far; appendLog adds new ones while it is open.
    text->setPlainText(m_slotLogs[index].join(QLatin1Char('\n')));
    auto *close = new QPushButton(StationTexts::Close, dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(text);
    layout->addWidget(close);
    dialog->resize(640, 420);
    // appendLog writes into this text edit while the dialog lives; after close the pointer turns
    // null.
    m_openLogs[index] = text;
    dialog->show();
}

YieldDialog *StationWindow::showYield()
{
    // One yield dialog is created and shown again on each call. It reads the journal location
    // itself, not the window's open journal.
    if (!m_yield) {
        m_yield = new YieldDialog(m_journalLocation, m_ui, this);
        m_yield->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_yield->show();
    m_yield->refresh();
    return m_yield;
}

// ---- Events ----

void StationWindow::closeEvent(QCloseEvent *event)
{
    // A close while nothing runs, or once the station has finished, is accepted at once.
    if (!isRunning()) {
        event->accept();
        return;
    }
    // Running but with no unit in progress: the station is told to stop and the window closes
    // right away.
    if (!unitsRunning() && !m_station->isStopping()) {
        // Nothing runs: the station stops at once.
        m_station->stop();
        event->accept();
        return;
    }
    // From here the close waits. On a yes, onStationFinished closes the window once the station
    // ends.
    event->ignore();
    if (!m_station->isStopping()) {
        if (m_ui.confirm(StationTexts::AskCloseRunning)) {
            m_closeWhenStopped = true;
            // The first question: stop and let the running units finish.
            stopStation();
        }
        return;
    }
    // Asked again while the units finish: abort them.
    if (m_ui.confirm(StationTexts::AskAbortRunning, UserInteraction::DefaultButton::Cancel)) {
        m_closeWhenStopped = true;
        // The second close while stopping offers to abort. Cancel leaves the stop running and the
        // window open.
        m_station->abort();
    }
}

void StationWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter starts the ready slots, unless it ends a typed work order or name.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // In manual mode Enter starts the ready slots, except in a line edit, where it ends a work
    // order or a name.
    if (enter && m_options.manualStart && !qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
        startWaitingSlots();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void StationWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag that carries URLs is accepted; the drop decides whether one is usable.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void StationWindow::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls()) {
        // Only the first local file is opened as a recipe; other URLs are skipped.
        if (url.isLocalFile()) {
            openRecipe(url.toLocalFile());
            return;
        }
    }
}
