#include "ui/preferences/settingwindowstandins.h"

#include "ui/accounts/communitieswidget.h"
#include "ui/accounts/linux/communitieswidgetcontroller.h"
#include "ui/linux/platform.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {
bool twitterEnabled = true;
}

SettingWindow::SettingWindow(QWidget* parent)
    : StandInWindow(QStringLiteral("Preferences"), parent)
{
    auto* layout = new QVBoxLayout(this);
    communitiesWidget = new CommunitiesWidget(this);
    communitiesWidget->hide();
    layout->addWidget(communitiesWidget);
}

SettingWindowController::SettingWindowController(SettingWindow* window)
    : StandInWindowController(window)
{
    if (window && window->communitiesWidget) {
        m_communities = new CommunitiesWidgetController(window->communitiesWidget);
        m_communities->init();
    }
}

void SettingWindowController::showPage()
{
    auto* settings = qobject_cast<SettingWindow*>(window());
    if (settings && settings->communitiesWidget) {
        settings->communitiesWidget->setVisible(m_tab == SETTINGS_ACCOUNTS);
        settings->adjustSize();
    }
}

void SettingWindowController::activate()
{
    if (!window())
        return;
    Platform::getInstance()->Focus(window());
    window()->activateWindow();
}

void SettingWindowController::setCurrentIndex(int tab, bool)
{
    const QList<int> pages{SETTINGS_GENERAL, SETTINGS_ACCOUNTS, SETTINGS_CHATS, SETTINGS_CALLS,
                           SETTINGS_AUDIO, SETTINGS_CONTACT_LIST, SETTINGS_TWITTER};
    m_tab = pages.contains(tab) ? tab : SETTINGS_GENERAL;
    showPage();
}

void SettingWindowController::setGateway(std::shared_ptr<gateway_manager::Gateway> gateway)
{
    m_tab = SETTINGS_ACCOUNTS;
    m_gateway = std::move(gateway);
    showPage();
    if (m_communities)
        m_communities->setGateway(m_gateway);
}

SettingProfileWidget::SettingProfileWidget(QWidget* parent)
    : StandInWindow(QStringLiteral("Profile"), parent)
{
}

SettingProfileWidgetController::SettingProfileWidgetController(SettingProfileWidget* widget)
    : StandInWindowController(widget)
{
}

void SettingTwitterWidgetController::setTwitterDisabled()
{
    twitterEnabled = false;
}

bool SettingTwitterWidgetController::isTwitterEnabled()
{
    return twitterEnabled;
}

ChangePasswordWindowController::ChangePasswordWindowController(QWidget* parent, const QString&)
    : m_dialog(new QDialog(parent))
{
    m_dialog->setObjectName(QStringLiteral("Change password"));
    m_dialog->setWindowTitle(QStringLiteral("Change password"));
    auto* layout = new QVBoxLayout(m_dialog);
    m_field = new QLineEdit(m_dialog);
    m_field->setObjectName(QStringLiteral("newPassword"));
    m_field->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, m_dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, m_dialog, &QDialog::reject);
}

ChangePasswordWindowController::~ChangePasswordWindowController()
{
    delete m_dialog;
}

int ChangePasswordWindowController::exec()
{
    if (!m_dialog)
        return 0;
    m_field->clear();
    const int result = m_dialog->exec();
    return result == QDialog::Accepted && !m_field->text().isEmpty() ? 1 : 0;
}

void ChangePasswordWindowController::close()
{
    if (m_dialog)
        m_dialog->reject();
}

QString ChangePasswordWindowController::newPassword() const
{
    return m_field ? m_field->text() : QString();
}

} // namespace desktop_ui
