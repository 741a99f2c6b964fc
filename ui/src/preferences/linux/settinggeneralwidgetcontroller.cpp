/*
 * Backs the General preferences page. The constructor fills each control from the stored settings,
 * then connects the controls so that every change is written back at once. The away time-out is
 * stored as minutes, or -1 for off, and both the tick box and the minutes box write it. The
 * received-files combo keeps the current folder in row 0 and a browse entry in row 2 that opens a
 * directory dialog. Remembering the sign-in stores the password first and drops every remembered
 * credential when that fails.
 */
#include "ui/preferences/linux/settinggeneralwidgetcontroller.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "ui/preferences/settinggeneralwidget.h"
#include "ui/toolkit/safemessagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTimer>

namespace desktop_ui {

namespace {

// Row of "Other..." in the file-location combo: row 0 is the folder and row 1 the separator.
constexpr int otherFolderIndex = 2;

bool generalStoredFlag(const QVariant& value)
{
    // A stored value that is missing or can't be converted reads as false.
    return value.canConvert<bool>() && value.toBool();
}

QString settingWidgetText(const char* text)
{
    return QCoreApplication::translate("SettingWidgetClass", text);
}

} // namespace

SettingGeneralWidgetController::SettingGeneralWidgetController(SettingGeneralWidget* view)
    : m_view(view)
{
    LOG_ENTRY(MEMORY) << "SettingGeneralWidgetController()";
    // With no view the controller gets no parent and connects nothing, so no slot ever runs for
    // it.
    if (!view)
        return;
    setParent(view);
    // The controls are filled before the signals are connected, so loading the stored values
    // writes nothing back.
    initializeGeneralPage();
    connectSignals();
}

SettingGeneralWidgetController::~SettingGeneralWidgetController()
{
    LOG_ENTRY(MEMORY) << "~SettingGeneralWidgetController()";
}

void SettingGeneralWidgetController::initializeGeneralPage()
{
    using settings::SettingsManager;
    m_view->chkStartVelmora->setChecked(
        generalStoredFlag(SettingsManager::getApplicationSetting(settings::RunOnStartup)));
    m_view->chkRemember->setChecked(generalStoredFlag(SettingsManager::getApplicationSetting(settings::LoginOnStartup)));

    bool converted = false;
    // Example: a stored 15 shows 15 minutes, ticked and editable; -1, or a value that is not a
    // number, shows 0, unticked and greyed out.
    const int timeout = SettingsManager::getBehaviorSetting(settings::AwayTimeout).toInt(&converted);
    if (converted && timeout != -1) {
        m_view->cmbMinutes->setValue(timeout);
        m_view->chkAfter->setChecked(true);
        m_view->cmbMinutes->setEnabled(true);
    } else {
        m_view->cmbMinutes->setValue(0);
        m_view->chkAfter->setChecked(false);
        m_view->cmbMinutes->setEnabled(false);
    }

    m_view->chkPlaySound->setChecked(
        generalStoredFlag(SettingsManager::getNotificationSettings(settings::IncomingChatMessageSound)));

    QString folder = SettingsManager::getBehaviorSetting(settings::PathToReceivedFiles).toString();
    // An unset folder falls back to the home folder; whichever folder results is created, parents
    // included, if it does not exist.
    if (folder.isEmpty())
        folder = QDir::homePath();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    auto* combo = m_view->cmbFileLocation;
    combo->clear();
    // Row 0 shows only the folder's last component, for example Downloads for /home/u/Downloads,
    // and keeps the full path as its data for the dialog to start from.
    combo->addItem(QIcon(QStringLiteral(":controls/folder.png")), QDir(folder).dirName(), folder);
    combo->setItemData(0, true, Qt::CheckStateRole);
    combo->insertSeparator(1);
    combo->addItem(settingWidgetText("Other..."), folder);
    combo->setCurrentIndex(0);
}

void SettingGeneralWidgetController::connectSignals()
{
    connect(m_view->cmbFileLocation, &QComboBox::currentIndexChanged, this,
            &SettingGeneralWidgetController::onFileLocationChanged);
    connect(m_view->chkAfter, &QCheckBox::stateChanged, this, &SettingGeneralWidgetController::onTimerChanged);
    connect(m_view->chkStartVelmora, &QCheckBox::stateChanged, this,
            &SettingGeneralWidgetController::onStartVelmora);
    connect(m_view->chkPlaySound, &QCheckBox::stateChanged, this, &SettingGeneralWidgetController::onPlaySound);
    connect(m_view->cmbMinutes, &QSpinBox::valueChanged, this, &SettingGeneralWidgetController::onMinutes);
    connect(m_view->chkRemember, &QCheckBox::stateChanged, this, &SettingGeneralWidgetController::onRegisterVelmora);
}

void SettingGeneralWidgetController::savePath(const QString& path)
{
    if (path.isEmpty())
        return;
    settings::SettingsManager::setBehaviorSetting(settings::PathToReceivedFiles, path);
}

void SettingGeneralWidgetController::onFileLocationChanged(int index)
{
    // Only the browse row opens the dialog; a change to any other row does nothing here.
    if (index != otherFolderIndex)
        return;
    // Deferred so that the modal dialog opens from the event loop after the combo has finished its
    // index change, not inside the combo's signal.
    QTimer::singleShot(10, this, &SettingGeneralWidgetController::onBrowsePath);
}

void SettingGeneralWidgetController::onBrowsePath()
{
    if (!m_view)
        return;
    QPointer<SettingGeneralWidget> page = m_view;
    const QString start = page->cmbFileLocation->itemData(0).toString();
    // The combo goes back to the folder row before the dialog opens, so a cancelled dialog leaves
    // the old folder shown; the resulting change to index 0 is ignored by onFileLocationChanged.
    page->cmbFileLocation->setCurrentIndex(0);
    ShowFileDialog dialog(page, settingWidgetText("Save path"), start, QString(), nullptr);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    const int accepted = dialog.exec();
    // The window may have gone while the dialog ran (the session ended).
    if (!page || accepted != QDialog::Accepted)
        return;
    const QString chosen = dialog.getName();
    if (chosen.isEmpty())
        return;
    // Stored as an absolute path; row 0 then shows its last component and keeps the full path for
    // the next browse.
    const QString path = QFileInfo(chosen).absoluteFilePath();
    savePath(path);
    page->cmbFileLocation->setItemText(0, QDir(path).dirName());
    page->cmbFileLocation->setItemData(0, path);
}

void SettingGeneralWidgetController::onTimerChanged(int)
{
    if (!m_view)
        return;
    // Ticking enables the minutes box; a box still at 0 stores nothing until onMinutes sees a
    // positive value.
    if (m_view->chkAfter->isChecked()) {
        m_view->cmbMinutes->setEnabled(true);
        // Ticking again takes the minutes shown, so that the box and the
        // stored time-out agree.
        if (m_view->cmbMinutes->value() > 0)
            settings::SettingsManager::setBehaviorSetting(settings::AwayTimeout, m_view->cmbMinutes->value());
        return;
    }
    // Unticking greys out the box and stores -1 through onMinutes, because the box is no longer
    // ticked.
    m_view->cmbMinutes->setEnabled(false);
    onMinutes(0);
}

void SettingGeneralWidgetController::onMinutes(int)
{
    if (!m_view)
        return;
    // The argument is ignored and the box is read again. Example: ticked with 5 stores 5; ticked
    // with 0, or unticked, stores -1, and so does a stored value that is not a number.
    bool converted = false;
    settings::SettingsManager::getBehaviorSetting(settings::AwayTimeout).toInt(&converted);
    const int minutes = m_view->cmbMinutes->value();
    const bool store = converted && m_view->chkAfter->isChecked() && minutes > 0;
    settings::SettingsManager::setBehaviorSetting(settings::AwayTimeout, store ? minutes : -1);
}

void SettingGeneralWidgetController::onRegisterVelmora(int)
{
    if (!m_view)
        return;
    using settings::SettingsManager;
    // One box drives three flags together: sign-in at startup, remembered password and remembered
    // user name.
    const bool remember = m_view->chkRemember->isChecked();
    SettingsManager::setApplicationSetting(settings::LoginOnStartup, remember);
    SettingsManager::setApplicationSetting(settings::RememberPassword, remember);
    SettingsManager::setApplicationSetting(settings::RememberUsername, remember);
    auto* session = session_manager::SessionManager::getInstance();
    const auto jid = session->getJabberId();
    // The signed-in account's password; other accounts keep theirs.
    const QString account = jid ? jid->getBareJabberId() : QString();
    // Unticking clears the stored password and user name; with no signed-in account, the password
    // is cleared under an empty account name.
    if (!remember) {
        SettingsManager::setAccountPassword(account, QString());
        SettingsManager::setApplicationSetting(settings::Username, QString());
        return;
    }
    // The password goes only to the secret service; when it refuses, nothing
    // is remembered rather than a user name without its password.
    if (!SettingsManager::setAccountPassword(account, session->getPassword())) {
        forgetCredentials();
        return;
    }
    // The user name stored is the account's node, written only after the password was accepted.
    SettingsManager::setApplicationSetting(settings::Username, jid ? jid->getNode() : QString());
}

void SettingGeneralWidgetController::forgetCredentials()
{
    using settings::SettingsManager;
    {
        // Without the blocker, unticking would run onRegisterVelmora again and clear the same
        // values a second time.
        const QSignalBlocker blocker(m_view->chkRemember);
        m_view->chkRemember->setChecked(false);
    }
    SettingsManager::setApplicationSetting(settings::LoginOnStartup, false);
    SettingsManager::setApplicationSetting(settings::RememberPassword, false);
    SettingsManager::setApplicationSetting(settings::RememberUsername, false);
    SettingsManager::setApplicationSetting(settings::Username, QString());
    // The warning appears at most once per controller; later refusals still clear the settings
    // without a message.
    if (m_keyringRefusalShown)
        return;
    m_keyringRefusalShown = true;
    SafeMessageBox box(m_view, QMessageBox::Warning,
                       QCoreApplication::translate("SettingGeneralWidgetClass", "Remember password"),
                       QCoreApplication::translate("SettingGeneralWidgetClass",
                                                   "Your password could not be stored in the system keyring, "
                                                   "so it will not be remembered."),
                       QMessageBox::Ok);
    box.exec();
}

void SettingGeneralWidgetController::onStartVelmora(int)
{
    if (m_view)
        settings::SettingsManager::setApplicationSetting(settings::RunOnStartup, m_view->chkStartVelmora->isChecked());
}

void SettingGeneralWidgetController::onResetBrowsePath()
{
    // Stores the folder that the settings manager reports for received files; the combo's row 0 is
    // left as it was.
    savePath(settings::SettingsManager::getReceivedFilesFolder());
}

void SettingGeneralWidgetController::onPlaySound(int)
{
    if (m_view)
        settings::SettingsManager::setNotificationSetting(settings::IncomingChatMessageSound,
                                                          m_view->chkPlaySound->isChecked());
}

} // namespace desktop_ui
