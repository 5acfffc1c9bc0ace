/*
 * Builds the main window around a ConfigView and connects it to the module session, the device
 * link and the files. The constructor runs in a fixed order. buildWindow makes the view and menus,
 * then ConfigFiles is created, connectHandlers wires menus and buttons, and connectWorkflow
 * creates the ModuleExchange. Only then comes PlanControl, which needs that exchange, and
 * FormCreate sets the title, the defaults and the polling timer. New, read, write, print and PDF
 * go to PlanControl while a plan is open, and to the exchange or files otherwise. Until the first
 * activation, openFiles only keeps the paths it is handed.
 */
#include "ui/main/TFVelka.h"

#include "core/config/ProgramInfo.h"
#include "core/config/SystemData.h"
#include "core/link/DeviceLink.h"
#include "core/session/ModuleSession.h"
#include "core/workflow/Clock.h"
#include "core/workflow/ConfigDocument.h"
#include "ui/common/UserInteraction.h"
#include "ui/about/TFabout.h"
#include "ui/common/InfoLog.h"
#include "ui/firmware/TFhexfile.h"
#include "ui/factory/TFcal.h"
#include "ui/main/MainWindowTexts.h"
#include "ui/main/PanelParts.h"
#include "ui/main/PlanControl.h"
#include "ui/main/StationPanel.h"
#include "ui/outputs/OutputGrid.h"
#include "ui/outputs/TFdigout.h"
#include "ui/radiotest/TFtest.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <utility>

TFVelka::TFVelka(ModuleSession &session, DeviceLink &link, const Clock &clock, UserInteraction &ui,
                 QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_document(session.document())
    , m_link(link)
    , m_clock(clock)
    , m_ui(ui)
{
    // The timer must exist before connectHandlers connects its timeout and connectWorkflow
    // connects the port chooser to its start slot.
    m_comNews = new QTimer(this);
    m_comNews->setObjectName(QStringLiteral("ComNews"));
    buildWindow();
    // Needs the log and file text of the view, so it comes after buildWindow. It must also exist
    // before connectHandlers, which connects its fileChanged and beepRequested signals.
    m_files = new ConfigFiles(m_document, m_ui, *m_view->log(), *m_view->fileText(), this);
    connectHandlers();
    connectWorkflow();
    // PlanControl takes *m_exchange, which connectWorkflow creates. Constructing it any earlier
    // would dereference a null pointer.
    m_planControl = new PlanControl(*this, m_document, m_session, *m_exchange, m_ui, *m_view, m_clock);
    // A plan's title part is appended to m_title, the program's own title that FormCreate sets. An
    // empty suffix gives back the plain title.
    connect(m_planControl, &PlanControl::titleChanged, this,
            [this](const QString &suffix) { setWindowTitle(m_title + suffix); });
    connect(m_planControl, &PlanControl::beepRequested, this, &TFVelka::beep);
    // Runs last, because it resets the document and starts the timer whose handlers are connected
    // above.
    FormCreate();
}

TFVelka::~TFVelka()
{
    // Children going away move the focus; no field may commit into a half-destroyed window.
    m_document.disconnect(this);
    m_view->stopEditing();
}

void TFVelka::attachWindows(TFcal *factory, TFhexfile *firmware, TFabout *about, TFtest *radioTest,
                            TFdigout *editor)
{
    // Any of these pointers may be null. Each handler that opens one of these windows checks for
    // null first, and FormActivate checks m_factory.
    m_factory = factory;
    // The exchange receives the factory window as well, so attachWindows must only be called after
    // the constructor has created m_exchange.
    m_exchange->setFactoryWindow(factory);
    m_firmware = firmware;
    m_radioTest = radioTest;
    m_about = about;
    m_editor = editor;
}

void TFVelka::buildWindow()
{
    setObjectName(QStringLiteral("FVelka"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, PanelColour::Window);
    palette.setColor(QPalette::Button, PanelColour::Window);
    // Window and button share one colour, so buttons blend into the panel background.
    setPalette(palette);
    setAutoFillBackground(true);
    // Without this, dragEnterEvent and dropEvent would never be called.
    setAcceptDrops(true);
    // CustomizeWindowHint replaces the default decorations with exactly these hints, so there is
    // no maximise button. The fixed size set in FormCreate matches that.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    m_view = new ConfigView(m_document, m_clock, this);
    setCentralWidget(m_view);
    // The menus show the link's ports and the connection state. They also write to the same log
    // the view owns.
    m_menus = new MainMenus(*this, m_link.ports(), *m_view->log());
}

void TFVelka::FormCreate()
{
    // The title is the prefix followed by the version and a closing parenthesis. For example,
    // major 1 and minor 5 give the prefix plus "1.5)".
    m_title = MainTexts::TitlePrefix + QString::number(ProgramInfo::VersionMajor) + QLatin1Char('.')
        + QString::number(ProgramInfo::VersionMinor) + QLatin1Char(')');
    setWindowTitle(m_title);
    m_firstActivation = true;
    // The client area is wider; only its left 660 pixels are shown.
    setFixedSize(660, menuBar()->sizeHint().height() + 676);
    m_view->log()->showinfo(MainTexts::Programmstart, LogColour::Black, LogLayout::Framed);
    // The reset happens before configChanged is connected, so it triggers no showdata here. The
    // defaults are displayed at the first activation instead.
    m_document.resetToDefaults();
    // Starts at 100 ms. ComNewsTimer stops the timer at its first timeout and changes the interval
    // to 2 ms for later restarts.
    m_comNews->setInterval(100);
    m_comNews->start();
    m_view->grid()->setuptable();
    // From now on every change of the document is shown; the defaults are shown at the first
    // activation.
    connect(&m_document, &ConfigDocument::configChanged, this, &TFVelka::showdata);
    connect(&m_document, &ConfigDocument::outputsChanged, this, &TFVelka::showdigTab);
}

void TFVelka::connectHandlers()
{
    connect(m_comNews, &QTimer::timeout, this, &TFVelka::ComNewsTimer);
    // Pairs each menu item with its handler, so a single loop connects all of them to triggered.
    const std::pair<MainMenus::Item, void (TFVelka::*)()> items[] = {
        {MainMenus::New, &TFVelka::MNeuClick}, {MainMenus::Load, &TFVelka::MLadenClick},
        {MainMenus::Save, &TFVelka::MSpeichernClick}, {MainMenus::Print, &TFVelka::MDruckenClick},
        {MainMenus::SavePdf, &TFVelka::MPdfClick}, {MainMenus::Exit, &TFVelka::MexitClick},
        {MainMenus::Read, &TFVelka::ButReadClick}, {MainMenus::Write, &TFVelka::ButWriteClick},
        {MainMenus::Compare, &TFVelka::McompareClick},
        {MainMenus::Firmware, &TFVelka::MFirmwareClick}, {MainMenus::Test, &TFVelka::MtestClick},
        {MainMenus::Homepage, &TFVelka::MhomepageClick}, {MainMenus::About, &TFVelka::MaboutClick}};
    for (const auto &[item, handler] : items)
        connect(m_menus->item(item), &QAction::triggered, this, handler);
    // The port items are numbered 1 to 4. Each one captures its number and passes it to MCOMClick.
    for (int n = 1; n <= 4; ++n)
        connect(m_menus->portItem(n), &QAction::triggered, this, [this, n] { MCOMClick(n); });
    connect(m_view->log(), &InfoLog::saveRequested, this, &TFVelka::ProtokollSpeichernClick);
    connect(m_view->grid(), &OutputGrid::fixedCellClicked, this, &TFVelka::TabwerteFixedCellClick);
    connect(m_view, &ConfigView::logoDoubleClicked, this, &TFVelka::MhomepageClick);
    connect(m_view->readButton(), &QPushButton::clicked, this, &TFVelka::ButReadClick);
    connect(m_view->writeButton(), &QPushButton::clicked, this, &TFVelka::ButWriteClick);
    connect(m_view->knockButton(), &QPushButton::clicked, this, &TFVelka::BklopfClick);
    connect(m_view->factoryButton(), &QPushButton::clicked, this, &TFVelka::ButCalClick);
    connect(m_files, &ConfigFiles::fileChanged, m_menus, &MainMenus::showFile);
    connect(m_files, &ConfigFiles::beepRequested, this, &TFVelka::beep);
    // Factory staff reach the hidden factory button with Ctrl+Shift+W.
    auto *factoryKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), this);
    factoryKey->setObjectName(QStringLiteral("FactoryShortcut"));
    // Checks isEnabled first, so the shortcut cannot reach a factory button that has been
    // disabled.
    connect(factoryKey, &QShortcut::activated, this, [this] {
        if (m_view->factoryButton()->isEnabled())
            m_view->factoryButton()->click();
    });
}

void TFVelka::connectWorkflow()
{
    connect(&m_session, &ModuleSession::logged, m_view->log(), &InfoLog::showEntry);
    connect(&m_session, &ModuleSession::diagnosticLine, m_view->diagnosticText(), &QPlainTextEdit::appendPlainText);
    connect(&m_session, &ModuleSession::beepRequested, this, &TFVelka::beep);
    connect(&m_session.monitor(), &LinkMonitor::beepRequested, this, &TFVelka::beep);
    // The firmware field shows the version of the last reply that carries one.
    connect(&m_session, &ModuleSession::moduleVersionChanged, this, &TFVelka::showdata);
    // Created here, after buildWindow, because it needs the view. The constructor creates
    // PlanControl only after this point.
    m_exchange = new ModuleExchange(m_session, m_ui, *m_view, this);
    // Keeps the image only when the result ended successfully. A failed read or write leaves the
    // previous image in place, so the report still shows the last known module data.
    const auto keepImage = [this](const auto &result, const ConfigWords &image) {
        if (result.end.succeeded())
            m_moduleImage = image;
    };
    // Four sources feed m_moduleImage: configuration read, factory record read, configuration
    // write (its written image) and factory write.
    connect(&m_session.configuration(), &ConfigWorkflow::readFinished, this,
            [keepImage](const ReadResult &result) { keepImage(result, result.image); });
    connect(&m_session.factoryRecord(), &FactoryRecord::readFinished, this,
            [keepImage](const ReadResult &result) { keepImage(result, result.image); });
    connect(&m_session.configuration(), &ConfigWorkflow::writeFinished, this,
            [keepImage](const WriteResult &result) { keepImage(result, result.written); });
    connect(&m_session.factoryRecord(), &FactoryRecord::writeFinished, this,
            [keepImage](const FactoryResult &result) { keepImage(result, result.image); });
    // A connection change restarts the timer with its current interval, which is 2 ms after the
    // first timeout. The menus then update almost at once.
    connect(&m_link.ports(), &PortChooser::connectionChanged, m_comNews, qOverload<>(&QTimer::start));
}

void TFVelka::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window manager may never activate us (or only later); the first showing counts as
    // the first activation, so the display is filled in any case.
    if (m_firstActivation)
        QTimer::singleShot(0, this, &TFVelka::FormActivate);
}

void TFVelka::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Every activation calls FormActivate. After the first one, it only opens files that were
    // handed over in the meantime.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFVelka::FormActivate()
{
    if (m_firstActivation) {
        // The date a write stamps is the day the program started.
        const QDate today = m_clock.today();
        // The programming date is stored as day, month and the last two digits of the year.
        m_session.setProgrammingDate({today.day(), today.month(), today.year() % 100});
        // Only the factory window's width is set; it keeps its height.
        if (m_factory)
            m_factory->resize(340, m_factory->height());
        m_view->stations()->RBmasterClick(); // shows the image as its edit does
        m_view->readButton()->setFocus();
    }
    // Cleared after the first-time branch, so later calls from showEvent or changeEvent skip it.
    m_firstActivation = false;
    if (!m_filesToOpen.isEmpty())
        openFiles(std::exchange(m_filesToOpen, {}));
}

ReportInput TFVelka::reportInput() const
{
    ReportInput input;
    // Only the file name goes into the report, not its folder. With no current file the name is
    // empty.
    input.fileName = QFileInfo(m_files->currentFile()).fileName();
    input.date = m_clock.today();
    input.image = m_document.configImage();
    input.outputs = m_document.outputs();
    // Module data appear only after a successful read or write has stored an image.
    if (m_moduleImage) {
        const SystemData data = systemData(*m_moduleImage, m_session.moduleVersion());
        input.module = ReportModule{data.firmware, data.serial, data.customer};
    }
    return input;
}

// The report shows either the whole plan or the single configuration, depending on whether a plan
// is open.
void TFVelka::MDruckenClick()
{
    // With a plan open, the whole installation.
    m_files->printReport(m_planControl->isOpen() ? m_planControl->reportHtml() : configReportHtml(reportInput()), this);
}

void TFVelka::MPdfClick()
{
    // Chooses between plan and configuration in the same way as MDruckenClick.
    m_files->saveReportPdf(m_planControl->isOpen() ? m_planControl->reportHtml() : configReportHtml(reportInput()));
}

void TFVelka::MNeuClick()
{
    // While a plan is open, only the chosen station is reset. Otherwise the whole document goes
    // back to its defaults.
    if (m_planControl->isOpen())
        m_planControl->resetStation();
    else
        m_files->resetToDefaults();
}

void TFVelka::ButReadClick()
{
    // With a plan open, the read goes into the chosen station rather than the document.
    if (m_planControl->isOpen())
        m_planControl->readStation();
    else
        m_exchange->read();
}

void TFVelka::ButWriteClick()
{
    // With a plan open, the chosen station is written rather than the document.
    if (m_planControl->isOpen())
        m_planControl->writeStation();
    else
        m_exchange->write();
}

void TFVelka::closeEvent(QCloseEvent *event)
{
    // Unsaved changes of a plan are not lost without a question.
    if (!m_planControl->mayQuit()) {
        // Ignoring the event keeps the window open when PlanControl does not allow quitting.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TFVelka::openFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // Before the first activation the paths are stored, replacing any list that was stored
    // earlier. FormActivate opens them later.
    if (m_firstActivation) {
        m_filesToOpen = paths;
        return;
    }
    const QString first = paths.first();
    // When more than one path arrives, the log records how many there were and which one is
    // opened.
    if (paths.size() > 1)
        m_view->log()->showinfo(MainTexts::OnlyFirstFile.arg(paths.size()).arg(QDir::toNativeSeparators(first)),
                                LogColour::Black, LogLayout::Framed);
    // The suffix comparison ignores case, so "A.VMA" and "a.vma" both open as plans.
    if (QFileInfo(first).suffix().compare(QLatin1String("vma"), Qt::CaseInsensitive) == 0) {
        m_planControl->openFile(first);
        return;
    }
    // A firmware file is refused here with a beep and a red log entry; nothing is loaded.
    if (QFileInfo(first).suffix().compare(QLatin1String("qvx"), Qt::CaseInsensitive) == 0) {
        beep();
        m_view->log()->showinfo(MainTexts::FirmwareNotOpened + QDir::toNativeSeparators(first), LogColour::Red,
                                LogLayout::Framed);
        return;
    }
    // Any other suffix is loaded as a configuration file, in the same way the "Laden" menu item
    // loads one.
    m_files->loadFile(first);
}

void TFVelka::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drag is accepted when at least one URL is a local file. dropEvent then drops the
    // non-local URLs.
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void TFVelka::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    // A drop with no local files is left unaccepted.
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    openFiles(paths);
}

void TFVelka::showdata()
{
    m_view->showDocument(m_session.moduleVersion());
}

void TFVelka::TabwerteFixedCellClick(int column, int row)
{
    // Only clicks in column 0 at row 1 or below reach the editor. The row number is passed to it
    // as the output number.
    if (column != 0 || row < 1)
        return;
    if (!m_editor)
        return;
    m_editor->setCurrentOutput(row);
    // exec runs the editor modally.
    m_editor->exec();
}

void TFVelka::ComNewsTimer()
{
    // The timer is stopped on every timeout, so it works as a one-shot. The next run happens only
    // when connectionChanged starts it again.
    m_comNews->stop();
    m_menus->showConnection();
    // The next trigger runs at once; the link starts the timer when something changes.
    m_comNews->setInterval(2);
}

void TFVelka::MCOMClick(int port)
{
    m_link.ports().selectPort(port);
}

void TFVelka::MFirmwareClick()
{
    if (!m_firmware)
        return;
    // The firmware window's buttons are enabled before it opens modally.
    m_firmware->enableButtons();
    m_firmware->exec();
}

void TFVelka::MtestClick()
{
    if (!m_radioTest)
        return;
    m_radioTest->exec();
}

void TFVelka::showinfo(const LogEntry &entry)
{
    m_view->log()->showEntry(entry);
}

void TFVelka::MhomepageClick()
{
    m_ui.openUrl(QUrl(QLatin1String(ProgramInfo::MakerUrl)));
}

void TFVelka::MaboutClick()
{
    if (m_about)
        m_about->exec();
}

void TFVelka::beep()
{
    // Besides the system beep, the beeped signal lets observers notice the failure.
    QApplication::beep();
    emit beeped();
}
