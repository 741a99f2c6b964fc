#include "ui/shell/invisiblewarningmessagebox.h"

#include "logging/logmanager.h"
#include "privacylist/privacylistmanager.h"
#include "settings/settingsmanager.h"
#include "ui/linux/platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace desktop_ui {

InvisibleWarningMessageBox::InvisibleWarningMessageBox(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Widgets>())
{
    setUp();
}

InvisibleWarningMessageBox::~InvisibleWarningMessageBox() = default;

void InvisibleWarningMessageBox::setUp()
{
    const char* context = "MainWindowClass";
    m_ui->layout = new QGridLayout(this);
    m_ui->layout->setContentsMargins(12, 12, 12, 10);

    m_ui->lblIcon = new QLabel(this);
    m_ui->lblIcon->setObjectName(QStringLiteral("lblIcon"));
    m_ui->lblIcon->setPixmap(QMessageBox::standardIcon(QMessageBox::Information));
    m_ui->lblIcon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_ui->layout->addWidget(m_ui->lblIcon, 0, 0, 4, 1, Qt::AlignTop);

    // Only with the server's invisibility list is the user invisible on the
    // service's own network too.
    QString networks = QStringLiteral("Windows Live Messenger, Yahoo, Google Talk, AOL, MySpace");
    if (privacylist::PrivacyListManager::getInstance()->getEnabled())
        networks.prepend(QStringLiteral("Velmora, "));
    m_ui->lblInvisible = new QLabel(this);
    m_ui->lblInvisible->setObjectName(QStringLiteral("lblInvisible"));
    m_ui->lblInvisible->setWordWrap(true);
    m_ui->lblInvisible->setTextFormat(Qt::PlainText);
    m_ui->lblInvisible->setText(
        QCoreApplication::translate(context, "You now appear as offline on:\n%1.").arg(networks, 0, QLatin1Char(' ')));
    m_ui->lblInvisible->setProperty("bold", true);
    m_ui->layout->addWidget(m_ui->lblInvisible, 0, 1);

    m_ui->lblExplanation = new QLabel(this);
    m_ui->lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
    m_ui->lblExplanation->setWordWrap(true);
    m_ui->lblExplanation->setText(
        QCoreApplication::translate(context, "On communities that do not support Invisible mode your status is Away."));
    m_ui->layout->addWidget(m_ui->lblExplanation, 1, 1);

    m_ui->chkAgain = new QCheckBox(QCoreApplication::translate(context, "Do not show this again"), this);
    m_ui->chkAgain->setObjectName(QStringLiteral("chkAgain"));
    m_ui->chkAgain->setChecked(false);
    m_ui->layout->addWidget(m_ui->chkAgain, 2, 1, Qt::AlignTop);

    m_ui->btnOk = new QPushButton(QCoreApplication::translate(context, "OK"), this);
    m_ui->btnOk->setObjectName(QStringLiteral("btnOk"));
    connect(m_ui->btnOk, &QPushButton::clicked, this, &InvisibleWarningMessageBox::onOkClicked);
    const bool rightToLeft = QApplication::layoutDirection() == Qt::RightToLeft;
    m_ui->layout->addWidget(m_ui->btnOk, 3, 0, 1, 2, rightToLeft ? Qt::AlignLeft : Qt::AlignRight);

    m_ui->layout->setColumnStretch(1, 42);
    m_ui->layout->setRowStretch(0, 42);

    Platform::getInstance()->setWindowIcon(this, ImageGenerator::WindowIconType(0));
    setFixedWidth(380);
    updateGeometry();
    setSizeGripEnabled(false);
}

void InvisibleWarningMessageBox::open()
{
    const QVariant stored = settings::SettingsManager::getApplicationSetting(settings::InvisibleModeWarning);
    bool show = true;
    if (stored.isValid() && !stored.isNull() && stored.canConvert<bool>())
        show = stored.toBool();
    LOG_ENTRY(DEBUG) << "open" << "showWarning = " << (show ? 1 : 0);
    if (!show)
        return;
    QDialog::open();
    m_ui->btnOk->setFocus(Qt::OtherFocusReason);
}

void InvisibleWarningMessageBox::onOkClicked()
{
    if (m_ui->chkAgain->isChecked())
        settings::SettingsManager::setApplicationSetting(settings::InvisibleModeWarning, false);
    accept();
}

} // namespace desktop_ui
