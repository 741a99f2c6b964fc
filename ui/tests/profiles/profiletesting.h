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
#include "ui/profiles/profilemainwindow.h"

#include <QApplication>
#include <QStackedWidget>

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

} // namespace profile_testing
