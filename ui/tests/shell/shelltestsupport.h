// What the shell's tests share: the application style, screenshots kept as
// artifacts, the top-level windows of a kind, and a closed loopback port so
// that a sign-in the test does not want to complete never leaves the machine.
#pragma once

#include "uitestsupport.h"
#include "internationalization/internationalization.h"
#include "peers.h"
#include "stream_manager/streammanager.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace shell_test {

// The English texts of the interface, once per program.
inline void installTranslation()
{
    static bool installed = false;
    if (!installed)
        internationalization::International::getInstance()->installTranslator(QString());
    installed = true;
}

inline void applyApplicationStyle()
{
    qApp->setStyleSheet(ui_test::shippedStyleSheet());
}

inline QString saveScreenshot(QWidget* widget, const QString& name)
{
    ui_test::saveScreenshot(widget, name + QStringLiteral(".png"));
    return ui_test::artifactsFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Visible top-level windows whose title is the kind.
inline QList<QWidget*> windowsTitled(const QString& title)
{
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title)
            found.append(widget);
    }
    return found;
}

// Waits until the object is gone; deletions scheduled outside an event
// loop are carried out here.
template <typename T>
bool waitForDeletion(const QPointer<T>& object, int timeoutMs = 5000)
{
    return test_support::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return object.isNull();
        },
        timeoutMs);
}

// Closes every visible top-level window and lets deletions happen.
inline void closeAllWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            widget->close();
    }
    test_support::processEventsFor(20);
}

// Runs action on the first visible message box once one shows (from inside
// its own event loop).
inline void whenMessageBoxShows(std::function<void(QMessageBox*)> action)
{
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(box);
                return;
            }
        }
    });
    timer->start();
}

// A loopback port nothing listens on: a sign-in there fails at once.
inline void pointSignInAtClosedPort()
{
    stream_manager::StreamManager::getInstance()->setCustomServer(
        QStringLiteral("127.0.0.1:%1").arg(peers::freePort()));
}

} // namespace shell_test
