/*
 * Builds the paid-call menu from optional and fixed actions, each parented to the menu and wired
 * to one slot. Every slot hands its work to the window or paid-call helper singletons.
 */
#include "ui/contactlist/velmoraoutactionmenu.h"

#include "logging/logmanager.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/velmoraouthelper.h"

#include <QAction>
#include <QCoreApplication>

namespace desktop_ui {

namespace {

QString menuText(const char* text)
{
    // All entries share the "VelmoraOutMenu" translation context.
    return QCoreApplication::translate("VelmoraOutMenu", text);
}

} // namespace

VelmoraOutActionMenu::VelmoraOutActionMenu(QWidget* parent, bool addPhoneContact)
    : SafeMenu(parent)
{
    LOG_ENTRY(MEMORY) << "VelmoraOutActionMenu()";
    setObjectName(QStringLiteral("VelmoraOutActionMenu"));
    // Only callers that pass true, such as the phone-book group row, get this first entry.
    if (addPhoneContact) {
        auto* add = new QAction(menuText("Add Phone Contact..."), this);
        connect(add, &QAction::triggered, this, &VelmoraOutActionMenu::onAddPhoneContactTriggered);
        addAction(add);
    }
    // A leading separator is not drawn, so the header's menu starts with
    // the provider settings.
    addSeparator();
    auto* provider = new QAction(menuText("VoIP Provider Settings..."), this);
    connect(provider, &QAction::triggered, this, &VelmoraOutActionMenu::onSettingProviderTriggered);
    addAction(provider);
    auto* credit = new QAction(menuText("Buy VelmoraOut Credit..."), this);
    connect(credit, &QAction::triggered, this, &VelmoraOutActionMenu::onBuyCreditTriggered);
    addAction(credit);
    // The rates entry depends on the call route at the moment the menu is built; it does not
    // change while the menu is open.
    if (VelmoraOutHelper::getInstance()->isVelmoraOut()) {
        auto* rates = new QAction(menuText("Check Rates..."), this);
        connect(rates, &QAction::triggered, this, &VelmoraOutActionMenu::onCheckRatesTriggered);
        addAction(rates);
    }
}

VelmoraOutActionMenu::~VelmoraOutActionMenu()
{
    LOG_ENTRY(MEMORY) << "~VelmoraOutActionMenu()";
}

void VelmoraOutActionMenu::onSettingProviderTriggered()
{
    // Opens the settings window on its calls page.
    OpenWindowsController::getInstance()->OpenSettingsWindow(SETTINGS_CALLS);
}

void VelmoraOutActionMenu::onBuyCreditTriggered()
{
    VelmoraOutHelper::getInstance()->openBuyCredit();
}

void VelmoraOutActionMenu::onCheckRatesTriggered()
{
    // The opener is created first: it is the one that lets the rates page
    // (an https service page) out to the system browser.
    OpenWindowsController::getInstance();
    VelmoraOutHelper::getInstance()->openRates();
}

void VelmoraOutActionMenu::onAddPhoneContactTriggered()
{
    // An empty string opens the add-entry window with no number filled in.
    OpenWindowsController::getInstance()->OpenAddPhonebookEntry(QString());
}

} // namespace desktop_ui
