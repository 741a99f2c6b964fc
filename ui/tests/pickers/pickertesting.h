// What the picker and window tests share: alice signed in on the command bus
// with two gateways of the server (aim and icq), her roster loaded from the
// server and presences that set each contact's state and capabilities;
// readers of the lists as a user sees them, and openers of each window.
#pragma once

#include "menusonthebus.h"

#include "gateway_manager/gatewaymanager.h"
#include "services_manager/servicesmanager.h"
#include "session_translators/sessiontranslators.h"
#include "contact_translators/contacttranslators.h"
#include "account_manager/accountmanager.h"
#include "testsupport.h"
#include "uitestsupport.h"

#include "ui/pickers/contactselectionwidget.h"
#include "ui/pickers/contactselectionwidgetcontroller.h"
#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/groupnameeditorwidget.h"
#include "ui/pickers/groupselectioncontrollers.h"
#include "ui/pickers/groupwindow.h"
#include "ui/pickers/groupwindowcontroller.h"
#include "ui/pickers/sendcontactsselectioncontroller.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace picker_testing {

inline const QString GROUPCHAT = QStringLiteral("groupchat-v1");
inline const QString VOICE = QStringLiteral("voice-rp-v1");

inline QString caps(const QString& ext)
{
    return QStringLiteral("<c xmlns='http://jabber.org/protocol/caps' node='velmora:caps' ver='1' ext='%1'/>").arg(ext);
}

inline QString item(const QString& jid, const QString& name, const QString& groups = QString())
{
    QString groupElements;
    for (const QString& group : groups.split(QLatin1Char(','), Qt::SkipEmptyParts))
        groupElements += QStringLiteral("<group>%1</group>").arg(group);
    return QStringLiteral("<item jid='%1' name='%2' subscription='both'>%3</item>").arg(jid, name, groupElements);
}

// The rows of a list, top to bottom, by their text.
inline QStringList rows(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

inline QListWidgetItem* rowNamed(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text)
            return list->item(i);
    }
    return nullptr;
}

// Highlights exactly the named rows, as a user does with Ctrl and the mouse.
inline void highlight(QListWidget* list, const QStringList& names)
{
    list->clearSelection();
    for (const QString& name : names) {
        QListWidgetItem* row = rowNamed(list, name);
        EXPECT_TRUE(row) << name.toStdString();
        if (!row)
            continue;
        const QPoint at = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    }
}

inline void doubleClick(QListWidget* list, const QString& name)
{
    QListWidgetItem* row = rowNamed(list, name);
    ASSERT_TRUE(row) << name.toStdString();
    const QPoint at = list->visualItemRect(row).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

inline QStringList keysOf(const QList<std::shared_ptr<shared::ContactBase>>& contacts)
{
    QStringList keys;
    for (const auto& contact : contacts)
        keys << contact->getJabberId()->getBareJabberId();
    return keys;
}

// The number of connections to a signal (QObject::receivers is protected).
struct Receivers : QObject {
    static int of(const QObject* object, const char* signal)
    {
        int (QObject::*count)(const char*) const = &Receivers::receivers;
        return (object->*count)(signal);
    }
};

class PickersOnTheBus : public menu_testing::MenusOnTheBus
{
protected:
    void SetUp() override
    {
        MenusOnTheBus::SetUp();
        translator::registerSessionTranslators();
        translator::registerContactTranslators();
        account_manager::AccountManager::getInstance()->startup();
        startGateways();
    }
    void TearDown() override
    {
        closeAll();
        gateway_manager::GatewayManager::getInstance()->shutdown();
        services_manager::ServicesManager::getInstance()->shutdown();
        account_manager::AccountManager::getInstance()->shutdown();
        MenusOnTheBus::TearDown();
    }

    // The server lists an aim and an icq gateway; the gateway manager keeps
    // them in the order of their addresses.
    void startGateways()
    {
        services_manager::ServicesManager::getInstance()->startup();
        const auto request = lastSent(QStringLiteral("disco#items"));
        ASSERT_TRUE(request);
        answer(request, QStringLiteral("<query xmlns='http://jabber.org/protocol/disco#items'>"
                                       "<item jid='icq.velmora.test' name='ICQ'/><item jid='aim.velmora.test' name='AIM'/>"
                                       "</query>"));
        test_support::processEventsFor(5);
        gateway_manager::GatewayManager::getInstance()->startup();
        channel->sent.clear();
    }

    static void closeAll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Shown and laid out, so that rows can be clicked.
    static void show(QWidget* window)
    {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    template <class Wizard>
    Wizard* openWizard(QList<std::shared_ptr<shared::ContactBase>> preselected = {})
    {
        auto* window = new desktop_ui::ContactSelectionWindow(nullptr);
        auto* wizard = new Wizard(window, std::move(preselected));
        show(window);
        return wizard;
    }
};

} // namespace picker_testing
