#pragma once
// Calls from any thread into the user-interface thread, for the Qt services: the model's runs call
// the services from worker threads, while windows may only be touched on the user-interface thread.

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <type_traits>
#include <utility>

// True when a widget application runs (not a plain core or GUI application, as in the harness).
inline bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// True on the user-interface thread, or when no application runs at all.
inline bool OnGuiThreadNow()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Runs the function on the user-interface thread and returns its result. From another thread the
// caller waits until the user-interface thread has run it; the context object lives on that thread.
template <typename F>
auto CallOnGuiThread(QObject* context, F&& function) -> decltype(function())
{
    using Result = decltype(function());
    if (OnGuiThreadNow()) return function();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(context, [&] { function(); }, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(context, [&] { result = function(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

// Runs the function on the user-interface thread without waiting for it.
template <typename F>
void PostToGuiThread(QObject* context, F function)
{
    if (OnGuiThreadNow())
        function();
    else
        QMetaObject::invokeMethod(context, std::move(function), Qt::QueuedConnection);
}
