/*
 * Sends the module one reset request and reports its end. restart() takes the operation turn and
 * keeps the pending reply in a guarded pointer; onOutcome() hands the turn back and emits the
 * reply's outcome, while supersede() abandons the reply and emits a cancelled end.
 */
#include "core/workflow/ModuleRestart.h"

#include "core/link/Frames.h"
#include "core/link/PendingReply.h"
#include "core/link/Request.h"
#include "core/link/RequestEngine.h"

ModuleRestart::ModuleRestart(RequestEngine &engine, OperationTurn &turn, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_turn(turn)
{
}

ModuleRestart::~ModuleRestart()
{
    m_turn.end(*this);
}

void ModuleRestart::restart()
{
    m_turn.begin(*this);
    PendingReply *reply = m_engine.send(applicationRequest(Command::Reset, TimeoutMs));
    m_reply = reply;
    connect(reply, &PendingReply::finished, this, &ModuleRestart::onOutcome);
}

void ModuleRestart::supersede()
{
    if (PendingReply *reply = m_reply.data()) {
        m_reply.clear();
        reply->disconnect(this);
        reply->abandon();
        emit finished(OperationEnd::cancelled());
    }
}

void ModuleRestart::onOutcome(const ReplyOutcome &outcome)
{
    // A reply already dropped by supersede(), or destroyed, leaves m_reply null: nothing is ended
    // or emitted twice.
    if (m_reply.isNull())
        return;
    m_reply.clear();
    m_turn.end(*this);
    emit finished(OperationEnd::of(outcome));
}
