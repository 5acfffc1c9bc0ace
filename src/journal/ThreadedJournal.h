#pragma once

#include "core/station/StationJournal.h"

#include <QMetaObject>
#include <QStringList>
#include <QThread>

#include <functional>
#include <utility>

// A station's journal whose database work runs on a thread of its own, in a worker that lives
// there: a slow commit never holds up the station, and the answers come as signals on the thread
// that opened the journal, in the order of the calls. `Worker` has open(), begin(), complete()
// and the signals begun, completed and failed. The members are instantiated once, beside the
// worker (see the extern declarations of the journals).
template <class Worker>
class ThreadedJournal : public StationJournal
{
public:
    ~ThreadedJournal() override;
    void beginAttempt(const UnitRecord &record) override;
    void completeAttempt(const UnitRecord &record) override;
    QStringList interruptedAttempts() const override { return m_interrupted; }

protected:
    ThreadedJournal();
    // Moves `worker` to the journal's thread, starts it and opens the database there, waiting for
    // the answer. False with the reason in `error`.
    bool startWorker(Worker *worker, QString *error);
    // Behind every write asked for: `last` on the worker's thread, then the worker goes there and
    // the thread ends. Once; later calls only wait.
    void endWorker(const std::function<void(Worker *)> &last = {});

private:
    QStringList m_interrupted;
    QThread m_thread;
    Worker *m_worker = nullptr; // lives on m_thread and is deleted there
};

template <class Worker>
ThreadedJournal<Worker>::ThreadedJournal()
{
    m_thread.setObjectName(QStringLiteral("journal"));
}

template <class Worker>
ThreadedJournal<Worker>::~ThreadedJournal()
{
    endWorker();
}

template <class Worker>
void ThreadedJournal<Worker>::beginAttempt(const UnitRecord &record)
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, record] { worker->begin(record); });
}

template <class Worker>
void ThreadedJournal<Worker>::completeAttempt(const UnitRecord &record)
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, record] { worker->complete(record); });
}

template <class Worker>
bool ThreadedJournal<Worker>::startWorker(Worker *worker, QString *error)
{
    worker->moveToThread(&m_thread);
    m_worker = worker;
    // Queued to the thread that opens the journal, since the journal lives there.
    QObject::connect(worker, &Worker::begun, this, &StationJournal::attemptBegun);
    QObject::connect(worker, &Worker::completed, this, &StationJournal::attemptCompleted);
    QObject::connect(worker, &Worker::failed, this, &StationJournal::writeFailed);
    m_thread.start();
    bool opened = false;
    QMetaObject::invokeMethod(
        worker, [&] { opened = worker->open(&m_interrupted, error); }, Qt::BlockingQueuedConnection);
    return opened;
}

template <class Worker>
void ThreadedJournal<Worker>::endWorker(const std::function<void(Worker *)> &last)
{
    if (Worker *worker = std::exchange(m_worker, nullptr)) {
        QMetaObject::invokeMethod(worker, [worker, last] {
            if (last)
                last(worker);
            delete worker;
            QThread::currentThread()->quit();
        });
    } else {
        m_thread.quit();
    }
    m_thread.wait();
}
