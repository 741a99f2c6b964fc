// What a profile window shows, told from the real window: the contact's
// address, the entry in its viewing or editing mode, or the new contact with
// the number it was opened with.
#pragma once

#include "object_library/jabberid.h"
#include "shared_holders/contactbase.h"
#include "ui/calls/phonenumberdetailwidget.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/profiles/linux/profilemainwindowcontroller.h"
#include "ui/profiles/linux/profilewindowcontroller.h"
#include "ui/profiles/profilebodywidget.h"
#include "ui/profiles/profilemainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>

namespace profile_testing {

// "jid:<bare address>", "entry:editable", "entry:read-only" or
// "new:<number>"; empty for a window without controller.
inline QString describe(desktop_ui::ProfileMainWindow* window)
{
    auto* controller = window ? window->findChild<desktop_ui::ProfileMainWindowControllerBase*>() : nullptr;
    if (!controller)
        return QString();
    if (!controller->header()) {
        const auto rows = controller->editor() ? controller->editor()->rows() : QList<desktop_ui::PhoneNumberDetailWidget*>();
        return QStringLiteral("new:") + (rows.isEmpty() ? QString() : rows.first()->wdgPhoneEntry->getNumber());
    }
    if (controller->editor())
        return window->stackedWidget->currentWidget() == window->wdgPhoneEdit ? QStringLiteral("entry:editable")
                                                                               : QStringLiteral("entry:read-only");
    const auto contact = controller->header()->contact();
    return QStringLiteral("jid:") + (contact && contact->getJabberId() ? contact->getJabberId()->getBareJabberId() : QString());
}

// The visible profile windows, described.
inline QStringList shownProfiles()
{
    QStringList shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<desktop_ui::ProfileMainWindow*>(widget); window && window->isVisible())
            shown << describe(window);
    shown.sort();
    return shown;
}

// The body's rows, each as "label|value" with "*" after a starred value;
// empty rows as "|".
inline QStringList rowsOf(desktop_ui::ProfileBodyWidget* view)
{
    QStringList rows;
    QTableWidget* table = view->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* type = qobject_cast<QLabel*>(table->cellWidget(row, 0));
        QWidget* container = table->cellWidget(row, 1);
        auto* value = container ? container->findChild<QLabel*>(QStringLiteral("lblValue")) : nullptr;
        QString line = (type ? type->text() : QString()) + QLatin1Char('|') + (value ? value->text() : QString());
        if (container && container->findChild<QLabel*>(QStringLiteral("lblStar")))
            line += QLatin1Char('*');
        rows << line;
    }
    return rows;
}

} // namespace profile_testing
