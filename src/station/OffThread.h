#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>

// Runs `work` on a thread of its own and hands its result to `done` on `context`'s thread,
// unless `context` has gone by then: the window never waits for a database or a file.
template <class Result>
void runOffThread(QObject *context, std::function<Result()> work, std::function<void(Result)> done)
{
    QPointer<QObject> guard(context);
    QThread *thread = QThread::create([work = std::move(work), done = std::move(done), guard]() mutable {
        Result result = work();
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [done, result = std::make_shared<Result>(std::move(result))]() mutable { done(std::move(*result)); },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
