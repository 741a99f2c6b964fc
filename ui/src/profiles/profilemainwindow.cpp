#include "ui/profiles/profilemainwindow.h"

#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/linux/platform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {
QString profileTr(const char* text)
{
    return QCoreApplication::translate("ProfileMainWindowClass", text);
}
} // namespace

void Ui_ProfileMainWindowClass::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ProfileMainWindowClass"));
    dialog->resize(316, 295);
    dialog->setMinimumSize(316, 248);
    dialog->setMaximumSize(316, 999);
    gridLayout_2 = new QGridLayout(dialog);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    frmBody = new QFrame(dialog);
    frmBody->setObjectName(QStringLiteral("frmBody"));
    frmBody->setFrameShape(QFrame::StyledPanel);
    frmBody->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(frmBody);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(frmBody);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    wdgProfileView = new QWidget();
    wdgProfileView->setObjectName(QStringLiteral("wdgProfileView"));
    verticalLayout_2 = new QVBoxLayout(wdgProfileView);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    headerWidget = new QWidget(wdgProfileView);
    headerWidget->setObjectName(QStringLiteral("headerWidget"));
    headerWidget->setMinimumHeight(66);
    headerWidget->setMaximumHeight(66);
    verticalLayout_2->addWidget(headerWidget);
    bodyWidget = new QWidget(wdgProfileView);
    bodyWidget->setObjectName(QStringLiteral("bodyWidget"));
    bodyWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bodyWidget->setMinimumHeight(164);
    bodyWidget->setMaximumHeight(164);
    verticalLayout_2->addWidget(bodyWidget);
    stackedWidget->addWidget(wdgProfileView);
    wdgPhoneEdit = new QWidget();
    wdgPhoneEdit->setObjectName(QStringLiteral("wdgPhoneEdit"));
    stackedWidget->addWidget(wdgPhoneEdit);
    verticalLayout->addWidget(stackedWidget);
    frmButtons = new QFrame(frmBody);
    frmButtons->setObjectName(QStringLiteral("frmButtons"));
    frmButtons->setMinimumHeight(32);
    frmButtons->setMaximumSize(400, 32);
    frmButtons->setFrameShape(QFrame::NoFrame);
    frmButtons->setLineWidth(0);
    horizontalLayout = new QHBoxLayout(frmButtons);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(7);
    horizontalLayout->setContentsMargins(0, 0, 17, 0);
    horizontalSpacer = new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    btnCancel = new QPushButton(frmButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    btnCancel->setMinimumHeight(21);
    btnCancel->setIconSize(QSize(0, 0));
    horizontalLayout->addWidget(btnCancel);
    btnSave = new QPushButton(frmButtons);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setMinimumHeight(20);
    horizontalLayout->addWidget(btnSave);
    verticalLayout->addWidget(frmButtons);
    gridLayout_2->addWidget(frmBody, 0, 0);
    stackedWidget->setCurrentIndex(0);
    retranslateUi(dialog);
}

void Ui_ProfileMainWindowClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(profileTr("User profile"));
    btnCancel->setText(profileTr("Cancel"));
    btnSave->setText(profileTr("Save"));
}

ProfileMainWindow::ProfileMainWindow(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
}

void ProfileMainWindow::setWindowSizeGripEnabled(const bool& enabled)
{
    setSizeGripEnabled(enabled);
}

void ProfileMainWindow::closeEvent(QCloseEvent* event)
{
    Q_EMIT notifyClose();
    QDialog::closeEvent(event);
}

ProfileMainWindowController::ProfileMainWindowController(ProfileMainWindow* window,
                                                         std::shared_ptr<object_library::JabberId> jid,
                                                         const QString& name, bool roster)
    : QObject(window)
    , m_window(window)
    , m_jid(std::move(jid))
    , m_roster(roster)
{
    auto* header = new QVBoxLayout(window->headerWidget);
    header->setContentsMargins(12, 8, 12, 8);
    m_name = new QLabel(window->headerWidget);
    m_name->setObjectName(QStringLiteral("lblName"));
    m_name->setTextFormat(Qt::PlainText);
    m_address = new QLabel(window->headerWidget);
    m_address->setObjectName(QStringLiteral("lblAddress"));
    m_address->setTextFormat(Qt::PlainText);
    header->addWidget(m_name);
    header->addWidget(m_address);
    QString shown = name;
    if (m_roster && m_jid)
        if (const auto contact = roster::RosterManager::getInstance()->getContact(m_jid))
            shown = contact->getName();
    if (shown.isEmpty() && m_jid)
        shown = m_jid->getFriendlyJid();
    m_name->setText(shown);
    m_address->setText(m_jid ? m_jid->getFriendlyJid() : QString());
    window->btnSave->hide();
    connect(window->btnCancel, &QPushButton::clicked, window, &QDialog::close);
    Platform::getInstance()->setWindowShortcuts(window);
}

QString ProfileMainWindowController::shownName() const
{
    return m_name->text();
}

} // namespace desktop_ui
