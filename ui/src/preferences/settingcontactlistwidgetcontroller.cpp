/*
 * Ties the Contact List page to SettingsManager, ContactListController and MainWindowController in
 * both directions. The constructor fills the page from stored behavior settings. It connects the
 * page's widgets to the apply slots and ContactListController's notifications to the sync slots.
 * Apply slots act only while m_applyAtOnce is set, and saveContactListPage forces it on for one
 * pass. Sync slots set the widgets under QSignalBlocker, so a change reported from outside is not
 * written back again.
 */
#include "ui/preferences/settingcontactlistwidgetcontroller.h"

#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/preferences/settingcontactlistwidget.h"
#include "ui/shell/mainwindowcontroller.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QStyle>

namespace desktop_ui {

namespace {

// A stored boolean, or fallback when the value is missing or not one.
bool contactListFlag(settings::BehaviorSettings key, bool fallback)
{
    const QVariant value = settings::SettingsManager::getBehaviorSetting(key);
    // A missing value, or one QVariant cannot convert to bool, gives the fallback. For example, an
    // unset HideOfflineContacts reads as false when the fallback is false.
    return value.isValid() && value.canConvert<bool>() ? value.toBool() : fallback;
}

} // namespace

SettingContactListWidgetController::SettingContactListWidgetController(SettingContactListWidget* page,
                                                                       bool applyAtOnce)
    : m_page(page)
    , m_applyAtOnce(applyAtOnce)
{
    LOG_ENTRY(MEMORY) << "SettingContactListWidgetController";
    // Without a page nothing is parented or filled, but connectSignals still runs and links the
    // ContactListController signals. Every slot that touches the page checks m_page.
    if (page) {
        setParent(page);
        initializeContactListPage();
    }
    connectSignals();
}

SettingContactListWidgetController::~SettingContactListWidgetController()
{
    LOG_ENTRY(MEMORY) << "~SettingContactListWidgetController";
}

void SettingContactListWidgetController::initializeContactListPage()
{
    const QVariant mode = settings::SettingsManager::getBehaviorSetting(settings::ContactListViewMode);
    // An unset mode counts as compact. A stored 1 is compact and any other stored number is
    // normal.
    const bool compact = mode.isValid() ? mode.toInt() == 1 : true;
    m_page->checkDoubleLayout->setChecked(!compact);
    m_page->checkSingleLayout->setChecked(compact);
    // Keeps the preview picture matched to the button that is checked.
    showPreview(!compact);
    m_page->chkContactListPopout->setChecked(contactListFlag(settings::ShowContactlistPopout, true));
    // The box shows the opposite of the stored hide flag, which defaults to false, so offline
    // contacts show by default.
    m_page->chkShowOffline->setChecked(!contactListFlag(settings::HideOfflineContacts, false));
}

void SettingContactListWidgetController::connectSignals()
{
    if (m_page) {
        connect(m_page->chkShowOffline, &QCheckBox::stateChanged, this,
                &SettingContactListWidgetController::onShowOfflineChanged);
        connect(m_page->chkContactListPopout, &QCheckBox::stateChanged, this,
                &SettingContactListWidgetController::onContactListPopoutChanged);
        connect(m_page->checkDoubleLayout, &QRadioButton::toggled, this,
                &SettingContactListWidgetController::onViewModeToggled);
    }
    // These connections do not depend on the page; they keep it in step with changes made outside
    // it.
    auto* contactList = ContactListController::getInstance();
    connect(contactList, &ContactListController::notifyHideOfflineContactsChanged, this,
            &SettingContactListWidgetController::onHideOfflineContactsChanged);
    connect(contactList, &ContactListController::notifyViewModeChanged, this,
            &SettingContactListWidgetController::onViewModeChanged);
}

void SettingContactListWidgetController::showPreview(bool normal)
{
    if (!m_page)
        return;
    m_page->labelDoubleLayout->setProperty("normal", normal);
    // Re-polishing makes the style sheet's [normal=...] selectors read the new property and swap
    // the preview image. Setting the property alone leaves the old image.
    m_page->labelDoubleLayout->setStyle(QApplication::style());
    m_page->labelDoubleLayout->style()->unpolish(m_page->labelDoubleLayout);
    m_page->labelDoubleLayout->style()->polish(m_page->labelDoubleLayout);
}

void SettingContactListWidgetController::updateCommonOptions()
{
    if (!m_page)
        return;
    const QVariant mode = settings::SettingsManager::getBehaviorSetting(settings::ContactListViewMode);
    // Here only a stored 0 counts as normal; a missing value or any other number shows compact.
    const bool normal = mode.isValid() && mode.toInt() == 0;
    m_page->checkDoubleLayout->setChecked(normal);
    m_page->checkSingleLayout->setChecked(!normal);
}

bool SettingContactListWidgetController::saveContactListPage()
{
    const bool applyAtOnce = m_applyAtOnce;
    // The slots act only while the flag is set, so it is forced on for these calls and restored
    // afterwards.
    m_applyAtOnce = true;
    if (m_page) {
        onViewModeToggled(m_page->checkDoubleLayout->isChecked());
        onHideOfflineContactsChanged(!m_page->chkShowOffline->isChecked());
        onContactListPopoutChanged(0);
    }
    m_applyAtOnce = applyAtOnce;
    // Returns the flag as it was before the call, not the forced value.
    return applyAtOnce;
}

void SettingContactListWidgetController::onContactListPopoutChanged(int)
{
    if (!m_applyAtOnce || !m_page)
        return;
    ContactListController::getInstance()->setShowPopout(m_page->chkContactListPopout->isChecked());
}

void SettingContactListWidgetController::onShowOfflineChanged(int)
{
    if (!m_applyAtOnce)
        return;
    // The new value is the stored flag flipped rather than read from the box. A stored false
    // becomes true (hide), and a missing value also becomes true.
    const bool hidden = !contactListFlag(settings::HideOfflineContacts, false);
    settings::SettingsManager::setBehaviorSetting(settings::HideOfflineContacts, hidden);
    // MainWindowController may not exist, in which case only the setting and the contact list are
    // updated.
    if (auto* main = MainWindowController::getInstance())
        main->toggleShowOfflineContacts();
    ContactListController::getInstance()->setOfflineContactsHidden(hidden, true);
}

void SettingContactListWidgetController::onHideOfflineContactsChanged(bool hidden)
{
    if (!m_page)
        return;
    // Blocking the box's signals keeps setChecked from calling onShowOfflineChanged, which would
    // flip the stored flag again.
    const QSignalBlocker blocker(m_page->chkShowOffline);
    m_page->chkShowOffline->setChecked(!hidden);
}

void SettingContactListWidgetController::onViewModeChanged(bool compact)
{
    if (!m_page)
        return;
    {
        // Without the blockers, setChecked would emit toggled, and onViewModeToggled would call
        // changeViewMode again for a change that came from there.
        const QSignalBlocker normalBlocker(m_page->checkDoubleLayout);
        const QSignalBlocker compactBlocker(m_page->checkSingleLayout);
        m_page->checkDoubleLayout->setChecked(!compact);
        m_page->checkSingleLayout->setChecked(compact);
    }
    showPreview(!compact);
}

void SettingContactListWidgetController::onViewModeToggled(bool checked)
{
    auto* main = MainWindowController::getInstance();
    // Nothing happens, not even the preview change, while the flag is off or no main window
    // controller exists.
    if (!m_applyAtOnce || !main)
        return;
    // checked is the Normal button's state: true selects NORMAL_VIEW_MODE and false selects
    // COMPACT_VIEW_MODE.
    showPreview(checked);
    main->changeViewMode(checked ? MainWindowControllerBase::NORMAL_VIEW_MODE
                                 : MainWindowControllerBase::COMPACT_VIEW_MODE);
}

} // namespace desktop_ui
