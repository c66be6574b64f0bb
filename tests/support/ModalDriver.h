#pragma once
// Drives the modal dialogs that a dialog under test opens itself: the action runs on the next modal
// dialog that appears (the application's active modal widget).

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs action on the next modal dialog that opens (polled every 5 ms for about two seconds).
inline void WhenModalOpens(std::function<void(QDialog*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, action, tries] {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        for (QWidget* window : QApplication::topLevelWidgets())
            if (!dialog && window->isVisible() && qobject_cast<QDialog*>(window)) dialog = qobject_cast<QDialog*>(window);
        if (!dialog && ++*tries < 400) return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) return;
        action(dialog);
        // A dialog that refused to close would hang the test: it is cancelled, and the test fails on it.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->reject();
        }
    });
    timer->start();
}
