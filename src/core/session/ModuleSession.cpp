/*
 * Holds one module's request engine, link monitor, configuration document and workflows, and turns
 * their separate reports into one stream for whatever shows the session. The constructor builds
 * everything on the given channel and forwards each workflow's log, diagnostic, beep and failure
 * signals through the session's own signals. Every accepted read or boot reply is watched for a
 * firmware version, and `moduleVersionChanged` is emitted only when that version differs.
 * `followLink` keeps the engine on whichever line the link currently uses.
 */
#include "core/session/ModuleSession.h"

#include "core/link/DeviceLink.h"
#include "core/link/Frames.h"
#include "core/workflow/WorkflowTexts.h"

// Members are built in declaration order, so the document, engine, turn and date already exist
// when the workflows are handed references to them, and the bootloader exists before the firmware
// update.
ModuleSession::ModuleSession(Channel &channel, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_engine(channel)
    , m_monitor(m_engine)
    , m_configuration(m_engine, m_turn, m_document, m_date)
    , m_factoryRecord(m_engine, m_turn, m_document, m_date)
    , m_bootloader(m_engine)
    , m_firmwareUpdate(m_bootloader, m_turn)
    , m_radioTest(m_engine, m_turn, clock)
    , m_restart(m_engine, m_turn)
{
    // Both workflows are cast to their shared base so the list has one element type and can be
    // wired in a single loop.
    for (ConfigExchange *exchange : {static_cast<ConfigExchange *>(&m_configuration),
                                     static_cast<ConfigExchange *>(&m_factoryRecord)}) {
        connect(exchange, &ConfigExchange::logged, this, &ModuleSession::logged);
        connect(exchange, &ConfigExchange::diagnosticLine, this, &ModuleSession::diagnosticLine);
        connect(exchange, &ConfigExchange::beepRequested, this, &ModuleSession::beepRequested);
    }
    // The radio test's failures, and the restarts it causes, are told as the workflow's own.
    connect(&m_radioTest, &RadioTest::exchangeFailed, this, &ModuleSession::reportFailure);
    connect(&m_radioTest, &RadioTest::moduleRestarted, this,
            [this] { emit logged({LogKind::Progress, WorkflowTexts::Restarted, LogLayout::Framed}); });
    connect(&m_radioTest, &RadioTest::logged, this, &ModuleSession::logged);
    connect(&m_firmwareUpdate, &FirmwareUpdate::exchangeFailed, this, &ModuleSession::reportFailure);
    connect(&m_engine, &RequestEngine::replyJudged, this, &ModuleSession::onReplyJudged);
}

// Members are destroyed after this body, the workflows before the engine, so a reply judged during
// that teardown must not reach `onReplyJudged`.
ModuleSession::~ModuleSession()
{
    // Nothing reports into a half-destroyed session.
    disconnect(&m_engine, nullptr, this, nullptr);
}

void ModuleSession::setProgrammingDate(const ProgrammingDate &date)
{
    m_date = date;
    emit programmingDateChanged();
}

// One failure produces one diagnostic line and every log entry of the communication-failure text,
// in that order.
void ModuleSession::reportFailure(const OperationEnd &end)
{
    emit diagnosticLine(diagnosticFailure(end.text));
    for (const LogEntry &entry : communicationFailure(end.text))
        emit logged(entry);
}

void ModuleSession::onReplyJudged(const JudgedReply &reply)
{
    // Only an accepted read or boot reply carries the version; a restart's or a
    // measurement's bytes 2 and 3 are something else.
    if (!reply.application || !reply.application->accepted)
        return;
    if (reply.pending != Command::ReadConfig && reply.pending != Command::Boot)
        return;
    // Byte 2 and byte 3 of the accepted reply form the version; a second read with the same bytes
    // emits nothing.
    const FirmwareVersion version{reply.application->byte2, reply.application->byte3};
    if (version == m_moduleVersion)
        return;
    m_moduleVersion = version;
    emit moduleVersionChanged();
}

// The channel is set now and again on each USB mode change; the lambda holds `link` by reference
// and lasts as long as `session`.
void followLink(ModuleSession &session, DeviceLink &link)
{
    session.setChannel(link.currentChannel());
    QObject::connect(&link.ports(), &PortChooser::portFailed, &session.monitor(), &LinkMonitor::noteError);
    QObject::connect(&link.ports(), &PortChooser::usbModeChanged, &session,
                     [&session, &link] { session.setChannel(link.currentChannel()); });
}
