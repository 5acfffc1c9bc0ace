#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

namespace OffThread {

// The threads started and not yet seen to end; touched on the window's thread only.
inline QList<QThread *> &running()
{
    static QList<QThread *> threads;
    return threads;
}

// Before the program ends: a read or a connection still under way has its database and
// plugins while it finishes, instead of losing them to the program's exit under its feet.
inline void waitForAll()
{
    const QList<QThread *> threads = std::exchange(running(), {});
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
}

} // namespace OffThread

// Runs `work` on a thread of its own and hands its result to `done` on the caller's thread,
// unless `context` has gone by then: the window never waits for a database or a file.
template <class Result>
void runOffThread(QObject *context, std::function<Result()> work, std::function<void(Result)> done)
{
    QPointer<QObject> guard(context);
    QThread *thread = QThread::create([work = std::move(work), done = std::move(done), guard]() mutable {
        auto result = std::make_shared<Result>(work());
        // Handed to the thread's own object, which lives on the caller's thread and outlives
        // this call: whether `context` is still there is asked on the thread that deletes it.
        QMetaObject::invokeMethod(
            QThread::currentThread(),
            [done, result, guard]() mutable {
                if (guard)
                    done(std::move(*result));
            },
            Qt::QueuedConnection);
    });
    OffThread::running().append(thread);
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        OffThread::running().removeOne(thread);
        thread->deleteLater();
    });
    thread->start();
}
