/*
 * Connects an installation plan held in a PlanDocument to the main window: it adds the plan menu
 * and a status-bar panel, and showPlan keeps them, the title suffix, the station radio buttons and
 * an open findings dialog in step, running on every PlanDocument::changed. File actions load and
 * save through PlanFile and call closeAsked before a modified plan is replaced or closed. The
 * module check and station read and write go through ModuleExchange::compareThen, which reads the
 * module without taking its image and hands the result to a callback here. Those callbacks compare
 * the plan's opening() value captured before the read, so a plan closed or replaced meanwhile is
 * not acted on.
 */
#include "ui/main/PlanControl.h"

#include "core/plan/ModuleInPlan.h"
#include "core/plan/PlanChecks.h"
#include "core/plan/PlanDocument.h"
#include "core/plan/PlanFile.h"
#include "core/report/PlanReport.h"
#include "core/session/ModuleSession.h"
#include "core/workflow/Clock.h"
#include "core/workflow/ConfigDocument.h"
#include "ui/common/InfoLog.h"
#include "ui/common/UserInteraction.h"
#include "ui/main/CompareDialog.h"
#include "ui/main/ConfigView.h"
#include "ui/main/MainWindowTexts.h"
#include "ui/main/ModuleExchange.h"
#include "ui/main/PlanFindingsDialog.h"
#include "ui/main/StationPanel.h"
#include "ui/main/WordField.h"
#include "ui/outputs/OutputGrid.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace {

// Gives the absolute path with the platform's separators; the same form is logged and handed to
// the plan document, so the log names the path the plan keeps.
QString fullPath(const QString &name)
{
    return QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
}

// The field of the main window that shows a finding's word.
QString fieldOf(int word)
{
    // Built once on first use; fieldOf's value() gives an empty string for any word not listed
    // here.
    static const QHash<int, QString> fields = {
        {Word::SystemId, QStringLiteral("E_systemID")},       {Word::Channel, QStringLiteral("E_HFkanal")},
        {Word::RadioCycle, QStringLiteral("E_HFzyklus")},     {Word::RadioTimeout, QStringLiteral("E_HFtimeout")},
        {Word::MasterAddress, QStringLiteral("E_adresse0")},  {Word::Slave1Address, QStringLiteral("E_adresse1")},
        {Word::Slave2Address, QStringLiteral("E_adresse2")},  {Word::Slave3Address, QStringLiteral("E_adresse3")},
        {Word::Slave4Address, QStringLiteral("E_adresse4")},  {Word::AnalogSource1, QStringLiteral("E_Qana1")},
        {Word::AnalogSource2, QStringLiteral("E_Qana2")},
    };
    return fields.value(word);
}

} // namespace

// Parented to the window, so it lives as long as the window; the PlanDocument is parented to this
// object in turn, and m_openName is what the first open dialog offers.
PlanControl::PlanControl(QMainWindow &window, ConfigDocument &document, ModuleSession &session,
                         ModuleExchange &exchange, UserInteraction &ui, ConfigView &view, const Clock &clock)
    : QObject(&window)
    , m_document(document)
    , m_session(session)
    , m_exchange(exchange)
    , m_ui(ui)
    , m_view(view)
    , m_clock(clock)
    , m_window(window)
    , m_plan(new PlanDocument(document, this))
    , m_openName(MainTexts::PlanInitialName)
{
    // The menu and panel must exist before the first showPlan and before any changed signal, since
    // showPlan dereferences every item pointer and the panel.
    buildMenu(window);
    connect(m_plan, &PlanDocument::changed, this, &PlanControl::showPlan);
    connect(m_plan, &PlanDocument::sharedSettingsSpread, this,
            [this](const QString &text) { m_view.log()->showinfo(text, LogColour::Black, LogLayout::Framed); });
    showPlan();
}

bool PlanControl::isOpen() const
{
    return m_plan->isOpen();
}

void PlanControl::buildMenu(QMainWindow &window)
{
    QMenuBar *bar = window.menuBar();
    m_menu = new QMenu(MainTexts::MenuAnlage, bar);
    m_menu->setObjectName(QStringLiteral("MAnlage"));
    // Beside the file menu, before the module's.
    auto *link = bar->findChild<QMenu *>(QStringLiteral("MKommunikation"));
    // With no menu of that object name found, insertMenu gets nullptr and the plan menu is
    // appended at the end of the bar.
    bar->insertMenu(link ? link->menuAction() : nullptr, m_menu);
    auto action = [](QMenu *menu, const QString &name, const QString &text) {
        QAction *a = menu->addAction(text);
        a->setObjectName(name);
        return a;
    };
    m_items[New] = action(m_menu, QStringLiteral("MAnlageNeu"), MainTexts::MenuAnlageNeu);
    m_items[Open] = action(m_menu, QStringLiteral("MAnlageOeffnen"), MainTexts::MenuAnlageOeffnen);
    m_items[Save] = action(m_menu, QStringLiteral("MAnlageSpeichern"), MainTexts::MenuAnlageSpeichern);
    m_items[SaveAs] = action(m_menu, QStringLiteral("MAnlageSpeichernUnter"), MainTexts::MenuAnlageSpeichernUnter);
    m_items[Close] = action(m_menu, QStringLiteral("MAnlageSchliessen"), MainTexts::MenuAnlageSchliessen);
    m_menu->addSeparator();
    // Exclusive, so checking one station item unchecks the others; which one is checked is still
    // set again by showPlan from chosenRole.
    auto *chooser = new QActionGroup(this);
    chooser->setExclusive(true);
    // RoleCount must not exceed 5, the size of m_stationItems and m_addItems; each lambda captures
    // its own role by value.
    for (int role = 0; role < RoleCount; ++role) {
        QAction *station = action(m_menu, QStringLiteral("MStation") + roleName(role), roleName(role));
        station->setCheckable(true);
        chooser->addAction(station);
        m_stationItems[size_t(role)] = station;
        connect(station, &QAction::triggered, this, [this, role] { MStationClick(role); });
    }
    QMenu *add = m_menu->addMenu(MainTexts::MenuStationAdd);
    add->setObjectName(QStringLiteral("MStationHinzufuegen"));
    for (int role = 0; role < RoleCount; ++role) {
        m_addItems[size_t(role)] = action(add, QStringLiteral("MAdd") + roleName(role), roleName(role));
        connect(m_addItems[size_t(role)], &QAction::triggered, this, [this, role] { MStationAddClick(role); });
    }
    m_items[Remove] = action(m_menu, QStringLiteral("MStationEntfernen"), MainTexts::MenuStationRemove);
    m_menu->addSeparator();
    m_items[Check] = action(m_menu, QStringLiteral("MAnlagePruefen"), MainTexts::MenuAnlagePruefen);
    m_items[CheckModule] = action(m_menu, QStringLiteral("MGeraetPruefen"), MainTexts::MenuGeraetPruefen);

    // A permanent status-bar widget, so temporary status messages do not cover it.
    m_panel = new QLabel(window.statusBar());
    m_panel->setObjectName(QStringLiteral("SBAnlage"));
    m_panel->setAlignment(Qt::AlignCenter);
    m_panel->setFrameShape(QFrame::Panel);
    m_panel->setFrameShadow(QFrame::Sunken);
    window.statusBar()->addPermanentWidget(m_panel);

    connect(m_items[New], &QAction::triggered, this, &PlanControl::MAnlageNeuClick);
    connect(m_items[Open], &QAction::triggered, this, &PlanControl::MAnlageOeffnenClick);
    connect(m_items[Save], &QAction::triggered, this, &PlanControl::MAnlageSpeichernClick);
    connect(m_items[SaveAs], &QAction::triggered, this, &PlanControl::MAnlageSpeichernUnterClick);
    connect(m_items[Close], &QAction::triggered, this, &PlanControl::MAnlageSchliessenClick);
    connect(m_items[Remove], &QAction::triggered, this, &PlanControl::MStationRemoveClick);
    connect(m_items[Check], &QAction::triggered, this, &PlanControl::MAnlagePruefenClick);
    connect(m_items[CheckModule], &QAction::triggered, this, &PlanControl::MGeraetPruefenClick);
}

// Without a plan every item but New and Open is disabled. Remove needs at least two stations, a
// station item is enabled only for a station in the plan, and an add item only for one not yet in
// it.
void PlanControl::showPlan()
{
    const bool open = isOpen();
    const InstallationPlan &plan = m_plan->plan();
    for (Item item : {Save, SaveAs, Close, Check, CheckModule})
        m_items[item]->setEnabled(open);
    m_items[Remove]->setEnabled(open && plan.count() > 1);
    for (int role = 0; role < RoleCount; ++role) {
        m_stationItems[size_t(role)]->setEnabled(open && plan.has(role));
        m_stationItems[size_t(role)]->setChecked(open && role == m_plan->chosenRole());
        m_addItems[size_t(role)]->setEnabled(open && !plan.has(role));
    }
    // While a plan is open the role radio buttons are fixed, since the role is set by the chosen
    // station.
    m_view.stations()->setRoleFixed(open);

    QString suffix;
    if (open) {
        // Name order: the plan's own name, else the file name of its path, else the unnamed text;
        // for example an unnamed plan saved as "/x/site.plan" shows "site.plan". " *" marks
        // unsaved changes.
        const QString name = !plan.name.isEmpty() ? plan.name
            : !m_plan->filePath().isEmpty()       ? QFileInfo(m_plan->filePath()).fileName()
                                                  : MainTexts::UnnamedPlan;
        suffix = MainTexts::TitlePlan.arg(name, roleName(m_plan->chosenRole()),
                                          m_plan->isModified() ? QStringLiteral(" *") : QString());
        m_panel->setText(MainTexts::PanelPlan.arg(name, roleName(m_plan->chosenRole()),
                                                  m_plan->isModified() ? QStringLiteral(" *") : QString()));
    }
    m_panel->setVisible(open);
    emit titleChanged(suffix);

    // The dialog is closed when the plan closes, and refreshed only while visible, so a hidden
    // dialog can hold old findings until MAnlagePruefenClick fills it again.
    if (m_findings) {
        if (!open)
            m_findings->close();
        else if (m_findings->isVisible())
            m_findings->showFindings(checkPlan(plan));
    }
}

// An unmodified plan closes without a question. When the person declines, the given cancel text is
// logged and the plan stays open; Cancel is the default button.
bool PlanControl::closeAsked(const QString &cancelled)
{
    if (m_plan->isModified() && !m_ui.confirm(MainTexts::AskClosePlan, UserInteraction::DefaultButton::Cancel)) {
        m_view.log()->showinfo(cancelled, LogColour::Red, LogLayout::Framed);
        return false;
    }
    m_plan->close();
    return true;
}

// The plan open now is closed first; if the person keeps it, nothing else happens.
void PlanControl::MAnlageNeuClick()
{
    if (isOpen() && !closeAsked(MainTexts::PlanCloseCancelled))
        return;
    // A refusal here leaves no plan open, since any previous plan was already closed above.
    if (!m_plan->openFromConfiguration(QString())) {
        m_view.log()->showinfo(MainTexts::PlanNoRole, LogColour::Red, LogLayout::Framed);
        return;
    }
    m_view.log()->showinfo(MainTexts::PlanNew.arg(roleName(m_plan->chosenRole())), LogColour::Black,
                           LogLayout::Framed);
}

void PlanControl::MAnlageOeffnenClick()
{
    const QString name = m_ui.askOpenFileName(
        {MainTexts::OpenPlanTitle, MainTexts::PlanFilter, MainTexts::PlanExtension, m_openName});
    // An empty name is how the dialog reports that the person cancelled.
    if (name.isEmpty()) {
        m_view.log()->showinfo(MainTexts::PlanOpenCancelled, LogColour::Red, LogLayout::Framed);
        return;
    }
    openFile(name);
}

void PlanControl::openFile(const QString &path)
{
    // A file that does not load leaves the plan open now as it is.
    QString error;
    // Loading comes before closeAsked, so a file that fails to load never costs the current plan,
    // and the person is not asked about closing for nothing.
    const std::optional<InstallationPlan> plan = PlanFile::load(path, &error);
    if (!plan) {
        emit beepRequested();
        m_view.log()->showinfo(MainTexts::PlanLoadFailed, LogColour::Red, LogLayout::TimeLine);
        m_view.log()->showinfo(error, LogColour::Red, LogLayout::EmptyLine);
        return;
    }
    if (isOpen() && !closeAsked(MainTexts::PlanOpenCancelled))
        return;
    // The next open dialog starts from this file.
    m_openName = path;
    m_plan->open(*plan, fullPath(path));
    m_view.log()->showinfo(MainTexts::PlanLoaded + fullPath(path), LogColour::Green, LogLayout::Framed);
}

void PlanControl::MAnlageSpeichernClick()
{
    if (!isOpen())
        return;
    // A plan never saved has no path, so Save falls back to Save As.
    if (m_plan->filePath().isEmpty())
        MAnlageSpeichernUnterClick();
    else
        saveTo(m_plan->filePath());
}

void PlanControl::MAnlageSpeichernUnterClick()
{
    if (!isOpen())
        return;
    // Offered name: the plan's path; else its name plus '.' and the extension, e.g. "Hall" gives
    // "Hall." followed by PlanExtension; else the initial name.
    QString offered = m_plan->filePath();
    if (offered.isEmpty())
        offered = m_plan->plan().name.isEmpty() ? MainTexts::PlanInitialName
                                                : m_plan->plan().name + QLatin1Char('.') + MainTexts::PlanExtension;
    const QString name = m_ui.askSaveFileName(
        {MainTexts::SavePlanTitle, MainTexts::PlanFilter, MainTexts::PlanExtension, offered});
    if (name.isEmpty()) {
        m_view.log()->showinfo(MainTexts::PlanSaveCancelled, LogColour::Red, LogLayout::Framed);
        return;
    }
    saveTo(name);
}

// Saves a copy of the plan. Only on success are its name and path written back to the document, so
// a failed save leaves the document as it was and returns false.
bool PlanControl::saveTo(const QString &path)
{
    InstallationPlan plan = m_plan->plan();
    if (plan.name.isEmpty())
        plan.name = QFileInfo(path).completeBaseName();
    QString error;
    if (!PlanFile::save(plan, path, &error)) {
        emit beepRequested();
        m_view.log()->showinfo(MainTexts::PlanSaveFailed + fullPath(path) + QStringLiteral(" (") + error
                                   + QLatin1Char(')'),
                               LogColour::Red, LogLayout::Framed);
        return false;
    }
    m_plan->setName(plan.name);
    m_plan->markSaved(fullPath(path));
    m_view.log()->showinfo(MainTexts::PlanSaved + fullPath(path), LogColour::Green, LogLayout::Framed);
    return true;
}

// True when no plan was open or it closed; false when the person kept it open.
bool PlanControl::MAnlageSchliessenClick()
{
    if (!isOpen())
        return true;
    if (!closeAsked(MainTexts::PlanCloseCancelled))
        return false;
    m_view.log()->showinfo(MainTexts::PlanClosed, LogColour::Black, LogLayout::Framed);
    return true;
}

void PlanControl::MStationClick(int role)
{
    m_plan->choose(role);
    // A click on the station already chosen unchecks nothing.
    showPlan();
}

void PlanControl::MStationAddClick(int role)
{
    // A station that could not be added logs nothing.
    if (m_plan->addStation(role))
        m_view.log()->showinfo(MainTexts::StationAdded.arg(roleName(role)), LogColour::Black, LogLayout::Framed);
}

void PlanControl::MStationRemoveClick()
{
    const int role = m_plan->chosenRole();
    // A plan keeps at least one station, so the last one cannot be removed; the station removed is
    // the chosen one.
    if (!isOpen() || m_plan->plan().count() <= 1)
        return;
    if (!m_ui.confirm(MainTexts::AskRemoveStation.arg(roleName(role)), UserInteraction::DefaultButton::Cancel)) {
        m_view.log()->showinfo(MainTexts::StationRemoveCancelled, LogColour::Red, LogLayout::Framed);
        return;
    }
    if (m_plan->removeStation(role))
        m_view.log()->showinfo(MainTexts::StationRemoved.arg(roleName(role)), LogColour::Black, LogLayout::Framed);
}

void PlanControl::MAnlagePruefenClick()
{
    if (!isOpen())
        return;
    const QList<PlanFinding> findings = checkPlan(m_plan->plan());
    // Findings that are not errors are counted as the rest: 5 findings with 2 errors give the
    // arguments 2 and 3, and the line is red when any error exists.
    const auto errors = std::count_if(findings.begin(), findings.end(),
                                      [](const PlanFinding &f) { return f.weight == FindingWeight::Error; });
    if (findings.isEmpty())
        m_view.log()->showinfo(MainTexts::PlanCheckedClean, LogColour::Green, LogLayout::Framed);
    else
        m_view.log()->showinfo(MainTexts::PlanChecked.arg(errors).arg(findings.size() - errors),
                               errors > 0 ? LogColour::Red : LogColour::Black, LogLayout::Framed);
    // The dialog is made once, parented to the main window and held by a QPointer; later checks
    // refill it and raise brings it to the front.
    if (!m_findings) {
        m_findings = new PlanFindingsDialog(&m_window);
        connect(m_findings, &PlanFindingsDialog::findingChosen, this, &PlanControl::showFinding);
    }
    m_findings->showFindings(findings);
    m_findings->show();
    m_findings->raise();
}

void PlanControl::showFinding(int role, int word)
{
    if (!isOpen())
        return;
    // A role of -1 keeps the chosen station.
    if (role >= 0)
        m_plan->choose(role);
    m_window.activateWindow();
    // Output words map two per grid row: 102 and 103 give row 0, 104 and 105 row 1, up to 100 + 2
    // * OutputCount in the last row.
    if (word >= 102 && word <= 100 + 2 * OutputCount) {
        OutputGrid *grid = m_view.grid();
        const int row = (word - 100) / 2 - 1;
        grid->setCurrentCell(row, 1);
        grid->scrollToItem(grid->item(row, 1));
        return;
    }
    // Any other word gets the field fieldOf names focused with its text selected; when no
    // WordField of that name is found nothing happens.
    if (auto *field = m_view.findChild<WordField *>(fieldOf(word))) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

void PlanControl::MGeraetPruefenClick()
{
    if (!isOpen())
        return;
    if (!m_ui.confirm(MainTexts::AskComparePlan)) {
        m_view.log()->showinfo(MainTexts::CompareCancelled, LogColour::Red, LogLayout::Framed);
        return;
    }
    // The read's result goes to moduleChecked instead of the comparison's dialog.
    m_exchange.compareThen([this](const CompareResult &result) { moduleChecked(result); });
}

void PlanControl::moduleChecked(const CompareResult &result)
{
    // A failed read has told its failure in the log already.
    if (!result.end.succeeded() || !isOpen())
        return;
    // The plan can have closed while the module answered, hence the isOpen check above. Colour:
    // green when the module matches, black for a Station verdict, red otherwise.
    const ModuleInPlan place = placeModule(m_plan->plan(), result.module);
    const QColor colour = place.matches() ? LogColour::Green
        : place.verdict == ModuleInPlan::Verdict::Station ? LogColour::Black
                                                          : LogColour::Red;
    m_view.log()->showinfo(place.text(), colour, LogLayout::Framed);
    if (place.verdict != ModuleInPlan::Verdict::Station)
        return;
    // Only a Station verdict opens the differences; open() shows the dialog modal to the window
    // without blocking, and it deletes itself on close.
    auto *dialog = new CompareDialog(place.differences, &m_window);
    dialog->setWindowTitle(MainTexts::ComparePlanTitle.arg(roleName(place.role)));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void PlanControl::readStation()
{
    // The role and the plan's opening() are taken when the person is asked, so the answer is
    // judged against that station and plan, not whatever is chosen when it arrives.
    const int role = m_plan->chosenRole();
    if (!m_ui.confirm(MainTexts::AskReadStation.arg(roleName(role)))) {
        m_view.log()->showinfo(MainTexts::ReadCancelled, LogColour::Red, LogLayout::Framed);
        return;
    }
    // Read apart first: a module of another role or system is named before anything changes.
    const quint64 opening = m_plan->opening();
    m_exchange.compareThen([this, role, opening](const CompareResult &result) { stationRead(role, opening, result); });
}

void PlanControl::stationRead(int role, quint64 opening, const CompareResult &result)
{
    if (!result.end.succeeded())
        return;
    // The plan asked about was closed or replaced while the module answered.
    if (m_plan->opening() != opening || !m_plan->plan().has(role)) {
        m_view.log()->showinfo(MainTexts::ReadCancelled, LogColour::Red, LogLayout::Framed);
        return;
    }
    // An empty text means the module fits the station; otherwise the person is asked with Cancel
    // as the default, naming what differs.
    const QString mismatch = moduleMismatch(role, m_plan->plan().station(role), result.module);
    if (!mismatch.isEmpty()
        && !m_ui.confirm(MainTexts::AskReadOther.arg(roleName(role), mismatch), UserInteraction::DefaultButton::Cancel)) {
        m_view.log()->showinfo(MainTexts::ReadCancelled, LogColour::Red, LogLayout::Framed);
        return;
    }
    // The station read for becomes the chosen one again before the image is taken, in case another
    // was chosen while the module answered.
    m_plan->choose(role);
    m_document.takeImage(result.module);
    m_view.showModuleData();
    m_view.log()->showinfo(MainTexts::StationRead.arg(roleName(role)), LogColour::Green, LogLayout::Framed);
}

void PlanControl::writeStation()
{
    // The module is read first so the module in place is checked against the station before
    // anything is written.
    const int role = m_plan->chosenRole();
    if (!m_ui.confirm(MainTexts::AskWriteStation.arg(roleName(role)))) {
        m_view.log()->showinfo(MainTexts::WriteCancelled, LogColour::Red, LogLayout::Framed);
        return;
    }
    const quint64 opening = m_plan->opening();
    m_exchange.compareThen(
        [this, role, opening](const CompareResult &result) { stationWriteChecked(role, opening, result); });
}

void PlanControl::stationWriteChecked(int role, quint64 opening, const CompareResult &result)
{
    if (!result.end.succeeded())
        return;
    // Same guard as stationRead: a closed or replaced plan, or a station removed meanwhile,
    // cancels the write.
    if (m_plan->opening() != opening || !m_plan->plan().has(role)) {
        m_view.log()->showinfo(MainTexts::WriteCancelled, LogColour::Red, LogLayout::Framed);
        return;
    }
    const QString mismatch = moduleMismatch(role, m_plan->plan().station(role), result.module);
    if (!mismatch.isEmpty()
        && !m_ui.confirm(MainTexts::AskWriteOther.arg(roleName(role), mismatch), UserInteraction::DefaultButton::Cancel)) {
        m_view.log()->showinfo(MainTexts::WriteCancelled, LogColour::Red, LogLayout::Framed);
        return;
    }
    m_plan->choose(role);
    // Writing starts only after every check and question has passed.
    m_session.configuration().writeConfiguration();
}

void PlanControl::resetStation()
{
    const QString station = roleName(m_plan->chosenRole());
    if (!m_ui.confirm(MainTexts::AskNeuStation.arg(station))) {
        m_view.log()->showinfo(MainTexts::NeuAbgebrochen, LogColour::Red, LogLayout::Framed);
        return;
    }
    m_plan->resetChosenStation();
    m_view.log()->showinfo(MainTexts::StationReset.arg(station), LogColour::Black, LogLayout::Framed);
}

QString PlanControl::reportHtml() const
{
    // A plan never saved has an empty path, so the report gets an empty file name; the date comes
    // from the injected clock.
    return planReportHtml(m_plan->plan(), QFileInfo(m_plan->filePath()).fileName(), m_clock.today());
}

bool PlanControl::mayQuit()
{
    // Without a plan or without unsaved changes the program may end without a question.
    if (!isOpen() || !m_plan->isModified())
        return true;
    return m_ui.confirm(MainTexts::AskQuitWithPlan, UserInteraction::DefaultButton::Cancel);
}
