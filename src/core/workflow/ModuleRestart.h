#pragma once

#include "core/workflow/OperationEnd.h"
#include "core/workflow/OperationTurn.h"

#include <QObject>
#include <QPointer>

class PendingReply;
class RequestEngine;
struct ReplyOutcome;

// The module is told to restart and its acknowledgement awaited: the end of a production
// unit, after which the module goes silent for a moment and then answers as a fresh start.
class ModuleRestart : public QObject, public ModuleOperation
{
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 1000;

    ModuleRestart(RequestEngine &engine, OperationTurn &turn, QObject *parent = nullptr);
    ~ModuleRestart() override;

    bool isRunning() const { return !m_reply.isNull(); }
    void restart();
    void supersede() override;

signals:
    void finished(const OperationEnd &end);

private:
    void onOutcome(const ReplyOutcome &outcome);

    RequestEngine &m_engine;
    OperationTurn &m_turn;
    QPointer<PendingReply> m_reply;
};
