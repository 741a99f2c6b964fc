/*
 * Builds the first-run preferences form in code and binds each of its controls to a setting. The
 * controller applies its defaults (normal layout, launch on startup, offline contacts shown)
 * before it connects any toggled signals, so those defaults are applied by direct slot calls.
 * After that, changes flow both ways. Ticking a box writes settings or calls into the main window
 * and the contact list. The contact list's own change signals update the boxes with their signals
 * blocked, so the change is not written back.
 */
#include "ui/preferences/preferenceswidget.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/toolkit/safemessagebox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_PreferencesWidgetClass::setupUi(QWidget* form)
{
    // A name the caller already set is kept; only an unnamed form gets this one.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("PreferencesWidgetClass"));
    form->resize(594, 418);
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Negative values keep the style's default top and bottom margins while the side margins
    // become zero.
    verticalLayout->setContentsMargins(0, -1, 0, -1);
    groupBox = new QGroupBox(form);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setFlat(true);
    verticalLayout_2 = new QVBoxLayout(groupBox);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    checkAutomaticLaunch = new QCheckBox(groupBox);
    checkAutomaticLaunch->setObjectName(QStringLiteral("checkAutomaticLaunch"));
    verticalLayout_2->addWidget(checkAutomaticLaunch);
    checkAutomaticSignin = new QCheckBox(groupBox);
    checkAutomaticSignin->setObjectName(QStringLiteral("checkAutomaticSignin"));
    verticalLayout_2->addWidget(checkAutomaticSignin);
    checkShowOffline = new QCheckBox(groupBox);
    checkShowOffline->setObjectName(QStringLiteral("checkShowOffline"));
    verticalLayout_2->addWidget(checkShowOffline);
    verticalLayout->addWidget(groupBox);

    groupBox_2 = new QGroupBox(form);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    groupBox_2->setFlat(true);
    horizontalLayout = new QHBoxLayout(groupBox_2);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(10);
    gridLayout->setVerticalSpacing(6);
    gridLayout->setContentsMargins(0, -1, -1, -1);
    checkDoubleLayout = new QRadioButton(groupBox_2);
    checkDoubleLayout->setObjectName(QStringLiteral("checkDoubleLayout"));
    gridLayout->addWidget(checkDoubleLayout, 0, 0);
    checkSingleLayout = new QRadioButton(groupBox_2);
    checkSingleLayout->setObjectName(QStringLiteral("checkSingleLayout"));
    gridLayout->addWidget(checkSingleLayout, 0, 1);
    labelDoubleLayout = new QLabel(groupBox_2);
    labelDoubleLayout->setObjectName(QStringLiteral("labelDoubleLayout"));
    labelDoubleLayout->setPixmap(QPixmap(QStringLiteral(":/settings/preference-default.png")));
    gridLayout->addWidget(labelDoubleLayout, 1, 0);
    labelSingleLayout = new QLabel(groupBox_2);
    labelSingleLayout->setObjectName(QStringLiteral("labelSingleLayout"));
    labelSingleLayout->setPixmap(QPixmap(QStringLiteral(":/settings/preference-compact.png")));
    gridLayout->addWidget(labelSingleLayout, 1, 1);
    horizontalLayout->addLayout(gridLayout);
    // The expanding spacer pushes the two layout previews to the left edge of the group.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(groupBox_2);
    // The bottom spacer keeps both groups at the top when the form is taller than they need.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_PreferencesWidgetClass::retranslateUi(QWidget* form)
{
    // All texts share this context, and the password warning in onAutomaticSigninToggled
    // translates under the same one.
    const char* context = "PreferencesWidgetClass";
    form->setWindowTitle(QCoreApplication::translate(context, "Form"));
    groupBox->setTitle(QCoreApplication::translate(context, "Startup"));
    checkAutomaticLaunch->setText(QCoreApplication::translate(context, "Automatically launch Velmora on startup"));
    checkAutomaticSignin->setText(
        QCoreApplication::translate(context, "Remember my username and password on this computer"));
    checkShowOffline->setText(QCoreApplication::translate(context, "Show offline contacts"));
    groupBox_2->setTitle(QCoreApplication::translate(context, "View Mode"));
    checkDoubleLayout->setText(QCoreApplication::translate(context, "Normal:"));
    checkSingleLayout->setText(QCoreApplication::translate(context, "Compact:"));
}

PreferencesWidget::PreferencesWidget(QWidget* parent)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "PreferencesWidget( parent )";
    setupUi(this);
}

PreferencesWidget::~PreferencesWidget()
{
    LOG_ENTRY(MEMORY) << "~PreferencesWidget() ";
}

namespace desktop_ui {

PreferencesWidgetController::PreferencesWidgetController(PreferencesWidget* view)
    : QObject(view)
    , m_view(view)
{
    LOG_ENTRY(MEMORY) << "PreferencesWidgetController(parent)";
    // Both flags are set to true each time this controller is built, whatever they held before.
    settings::SettingsManager::setBehaviorSetting(settings::UseVelmoraOut, true);
    settings::SettingsManager::setApplicationSetting(settings::VelmoraOutInformation, true);
    // The slots are only connected further down, so each default is applied here by calling its
    // slot directly.
    m_view->checkDoubleLayout->setChecked(true);
    onDoubleLayoutToggled(true);
    // Launch on startup is written as a setting at once. checkShowOffline, just below, is only
    // ticked: onShowOfflineToggled is not called, so the stored offline setting is not changed
    // here.
    m_view->checkAutomaticLaunch->setChecked(true);
    onAutomaticLaunchToggled(true);
    m_view->checkShowOffline->setChecked(true);

    connect(m_view->checkAutomaticLaunch, &QCheckBox::toggled, this,
            &PreferencesWidgetController::onAutomaticLaunchToggled);
    connect(m_view->checkAutomaticSignin, &QCheckBox::toggled, this,
            &PreferencesWidgetController::onAutomaticSigninToggled);
    connect(m_view->checkShowOffline, &QCheckBox::toggled, this, &PreferencesWidgetController::onShowOfflineToggled);
    connect(m_view->checkDoubleLayout, &QRadioButton::toggled, this,
            &PreferencesWidgetController::onDoubleLayoutToggled);
    // These contact-list signals keep the boxes in step when the same options change elsewhere.
    ContactListController* list = ContactListController::getInstance();
    connect(list, &ContactListController::notifyHideOfflineContactsChanged, this,
            &PreferencesWidgetController::onHideOfflineContactsChanged);
    connect(list, &ContactListController::notifyViewModeChanged, this, &PreferencesWidgetController::onViewModeChanged);
}

PreferencesWidgetController::~PreferencesWidgetController()
{
    LOG_ENTRY(MEMORY) << "~PreferencesWidgetController()";
}

void PreferencesWidgetController::onAutomaticLaunchToggled(bool checked)
{
    settings::SettingsManager::setApplicationSetting(settings::RunOnStartup, checked);
}

void PreferencesWidgetController::onAutomaticSigninToggled(bool checked)
{
    using settings::SettingsManager;
    session_manager::SessionManager* session = session_manager::SessionManager::getInstance();
    const auto jid = session->getJabberId();
    // The signed-in account's password; other accounts keep theirs.
    const QString account = jid ? jid->getBareJabberId() : QString();
    if (checked) {
        // The flags below are written only after the password store has reported success or
        // failure.
        if (!SettingsManager::setAccountPassword(account, session->getPassword())) {
            // The secret service did not take the password: nothing may
            // rely on it, and the user hears it once.
            SettingsManager::setApplicationSetting(settings::LoginOnStartup, false);
            SettingsManager::setApplicationSetting(settings::RememberUsername, true);
            SettingsManager::setApplicationSetting(settings::RememberPassword, false);
            SettingsManager::setApplicationSetting(settings::Username, jid ? jid->getNode() : QString());
            {
                // Without the blocker, unticking would re-enter this slot with false and clear the
                // username and flags just written.
                const QSignalBlocker blocker(m_view->checkAutomaticSignin);
                m_view->checkAutomaticSignin->setChecked(false);
            }
            // Told outside the session's signal that ticked the box.
            QPointer<QWidget> view(m_view);
            // The QPointer drops the warning if the view is gone before the queued call runs.
            // Queuing on this also drops it if the controller is destroyed first. The box is shown
            // only while the window is visible.
            QMetaObject::invokeMethod(
                this,
                [view] {
                    if (!view || !view->window()->isVisible())
                        return;
                    SafeMessageBox box(view, QMessageBox::Warning,
                                       QCoreApplication::translate("PreferencesWidgetClass", "Password not remembered"),
                                       QStringLiteral("\t\t\t"));
                    box.addButton(QCoreApplication::translate("DialogButtonMessage", "OK"), QMessageBox::AcceptRole);
                    box.setInformativeText(QCoreApplication::translate(
                        "PreferencesWidgetClass",
                        "The password could not be stored in the system's keyring, so Velmora will not sign you in "
                        "by itself. Your username is remembered."));
                    box.exec();
                },
                Qt::QueuedConnection);
            return;
        }
        SettingsManager::setApplicationSetting(settings::LoginOnStartup, true);
        SettingsManager::setApplicationSetting(settings::RememberUsername, true);
        SettingsManager::setApplicationSetting(settings::RememberPassword, true);
        SettingsManager::setApplicationSetting(settings::Username, jid ? jid->getNode() : QString());
        return;
    }
    // Unticking clears all four settings and stores an empty password for the account, so the next
    // sign-in needs the credentials typed again.
    SettingsManager::setApplicationSetting(settings::LoginOnStartup, false);
    SettingsManager::setApplicationSetting(settings::RememberUsername, false);
    SettingsManager::setApplicationSetting(settings::RememberPassword, false);
    SettingsManager::setApplicationSetting(settings::Username, QString());
    SettingsManager::setAccountPassword(account, QString());
}

void PreferencesWidgetController::onShowOfflineToggled(bool checked)
{
    // The stored setting is the inverse of the box: a ticked "show" box stores HideOfflineContacts
    // as false.
    settings::SettingsManager::setBehaviorSetting(settings::HideOfflineContacts, !checked);
    if (MainWindowController* main = MainWindowController::getInstance())
        main->toggleShowOfflineContacts();
    ContactListController::getInstance()->setOfflineContactsHidden(!checked, true);
}

void PreferencesWidgetController::onDoubleLayoutToggled(bool checked)
{
    // Only the normal radio is connected. Both radios share groupBox_2, so they are
    // auto-exclusive: ticking compact unticks normal, whose toggled(false) then selects the
    // compact mode.
    if (MainWindowController* main = MainWindowController::getInstance())
        main->changeViewMode(checked ? MainWindowControllerBase::NORMAL_VIEW_MODE
                                     : MainWindowControllerBase::COMPACT_VIEW_MODE);
}

void PreferencesWidgetController::onHideOfflineContactsChanged(bool hidden)
{
    if (!m_view)
        return;
    // Blocked so that mirroring the contact list's state does not call onShowOfflineToggled and
    // write the setting back.
    const QSignalBlocker blocker(m_view->checkShowOffline);
    m_view->checkShowOffline->setChecked(!hidden);
}

void PreferencesWidgetController::onViewModeChanged(bool compact)
{
    if (!m_view || !m_view->checkDoubleLayout || !m_view->checkSingleLayout)
        return;
    // Both radios are blocked, because checking one unticks the other, and an unblocked
    // checkDoubleLayout would call changeViewMode again.
    const QSignalBlocker normal(m_view->checkDoubleLayout);
    const QSignalBlocker single(m_view->checkSingleLayout);
    if (compact)
        m_view->checkSingleLayout->setChecked(true);
    else
        m_view->checkDoubleLayout->setChecked(true);
}

} // namespace desktop_ui
