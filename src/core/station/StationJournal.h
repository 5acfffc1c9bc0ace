#pragma once

#include "core/station/UnitRecord.h"

#include <QObject>
#include <QStringList>

// Where a station records its units. The calls return at once and never wait for a commit:
// the answer comes as a signal on the caller's thread, once the record is on the disk (or
// could not be written). A unit runs only after its begun record has been confirmed.
class StationJournal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Writes `record` (outcome Running) in one transaction. attemptBegun() tells whether the
    // module's serial number has a PASS in the journal already (0 never counts).
    virtual void beginAttempt(const UnitRecord &record) = 0;
    // Completes the attempt begun with record.attemptId: the outcome, the values learnt, the
    // steps and the radio check, in one transaction.
    virtual void completeAttempt(const UnitRecord &record) = 0;
    // The station's attempts that were still running when it last stopped (its process died)
    // and were closed as ABORTED when the journal was opened.
    virtual QStringList interruptedAttempts() const { return {}; }

signals:
    void attemptBegun(const QString &attemptId, bool rework);
    void attemptCompleted(const QString &attemptId);
    // A write did not commit (disk full, read-only, the database gone): the station stops.
    void writeFailed(const QString &attemptId, const QString &reason);
    // How the journal stands, in one line for the operator (a server out of reach and records
    // waiting to be sent, say); empty when all is well.
    void statusChanged(const QString &text);
};
