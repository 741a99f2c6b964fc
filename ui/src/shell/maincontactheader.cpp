/*
 * Builds the header strip and drives its credit button. setupUi places the current-contact widget
 * beside a column that holds the flat btnVelmoraOut button above a spacer, and MainContactHeader
 * runs it on itself. The controller wraps the contact widget in a
 * DCurrentContactInformationWidgetController. It redraws the button on each velmoraOutChanged
 * signal and clears it when the session ends. Each redraw also recomputes the width left for the
 * contact text, which depends on whether the button is visible.
 */
#include "ui/shell/maincontactheader.h"

#include "logging/logmanager.h"
#include "session_manager/sessionmanager.h"
#include "ui/cards/linux/dcurrentcontactinformationwidgetcontroller.h"
#include "ui/contactlist/velmoraoutactionmenu.h"
#include "ui/toolkit/velmoraouthelper.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_MainContactHeaderClass::setupUi(QFrame* header)
{
    // The name is set only when empty, so a name the caller gave before setupUi is kept.
    if (header->objectName().isEmpty())
        header->setObjectName(QStringLiteral("MainContactHeaderClass"));
    // The equal minimum and maximum pin the height at 65. 16777215 is Qt's largest widget size, so
    // the width is left free.
    header->resize(346, 65);
    header->setMinimumSize(45, 65);
    header->setMaximumSize(16777215, 65);
    horizontalLayout = new QHBoxLayout(header);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    dynamicCurrentContactInformationWidget = new desktop_ui::DynamicCurrentContactInformationWidget(header);
    dynamicCurrentContactInformationWidget->setObjectName(QStringLiteral("dynamicCurrentContactInformationWidget"));
    dynamicCurrentContactInformationWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    dynamicCurrentContactInformationWidget->setMinimumSize(0, 65);
    dynamicCurrentContactInformationWidget->setMaximumSize(9999, 65);
    horizontalLayout->addWidget(dynamicCurrentContactInformationWidget);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    btnVelmoraOut = new QPushButton(header);
    btnVelmoraOut->setObjectName(QStringLiteral("btnVelmoraOut"));
    btnVelmoraOut->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    btnVelmoraOut->setMinimumSize(0, 20);
    btnVelmoraOut->setMaximumSize(9999, 20);
    btnVelmoraOut->setCursor(Qt::ArrowCursor);
    btnVelmoraOut->setContextMenuPolicy(Qt::DefaultContextMenu);
    btnVelmoraOut->setFlat(true);
    verticalLayout->addWidget(btnVelmoraOut);
    // The expanding spacer takes the rest of the 65-pixel column, so the 20-pixel-high button
    // stays at the top.
    verticalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout->addLayout(verticalLayout);
    retranslateUi(header);
}

void Ui_MainContactHeaderClass::retranslateUi(QFrame* header)
{
    header->setWindowTitle(QString());
    btnVelmoraOut->setToolTip(QString());
    btnVelmoraOut->setText(QString());
}

namespace desktop_ui {

MainContactHeader::MainContactHeader(QWidget* parent)
    : QFrame(parent)
{
    setupUi(this);
}

MainContactHeaderController::MainContactHeaderController(MainContactHeader* header, QWidget* window)
    : m_header(header)
{
    LOG_ENTRY(MEMORY) << "MainContactHeaderController()";
    // With a null header nothing is built or connected and m_information stays null.
    // updateTextSize and the slots then return early.
    if (!header)
        return;
    m_information =
        new DCurrentContactInformationWidgetController(header->dynamicCurrentContactInformationWidget, window);
    connect(VelmoraOutHelper::getInstance(), &VelmoraOutHelper::velmoraOutChanged, this,
            &MainContactHeaderController::onVelmoraOutUpdated);
    connect(session_manager::SessionManager::getInstance(), &session_manager::SessionManager::notifySessionEnded, this,
            &MainContactHeaderController::onSessionEnded);
    // Called once directly, so the button shows the helper's present state before any
    // velmoraOutChanged signal arrives.
    onVelmoraOutUpdated();
    // The menu is parented to the button, and the button pops it up when pressed.
    header->btnVelmoraOut->setMenu(new VelmoraOutActionMenu(header->btnVelmoraOut, false));
}

MainContactHeaderController::~MainContactHeaderController()
{
    LOG_ENTRY(MEMORY) << "~MainContactHeaderController()";
}

void MainContactHeaderController::onVelmoraOutUpdated()
{
    if (!m_header)
        return;
    QPushButton* button = m_header->btnVelmoraOut;
    // Each redraw starts from a hidden button with no icon. It is shown again only in one of the
    // two cases below, so any other state leaves it hidden, with its earlier text kept but not
    // seen.
    button->hide();
    button->setIcon(QIcon());
    VelmoraOutHelper* helper = VelmoraOutHelper::getInstance();
    // The credit case is checked first. A user who matches both gets the credit text, with no
    // icon, because the icon was just cleared.
    if (helper->isVelmoraOut() && helper->isVelmoraOutUser()) {
        button->setText(helper->getVelmoraOutCredit());
        button->setToolTip(QCoreApplication::translate("MainContainerClass", "VelmoraOut Credits"));
        button->show();
    } else if (helper->isVelmoraSip()) {
        button->repaint();
        button->setIcon(helper->getSipIcon());
        button->setText(QCoreApplication::translate("MainContainerClass", "SIP"));
        button->setToolTip(QString());
        button->show();
    }
    // Runs in every case, because showing or hiding the button changes the width the contact text
    // may use.
    updateTextSize();
}

void MainContactHeaderController::updateTextSize()
{
    if (!m_information || !m_header)
        return;
    // For example, a window 346 wide with a visible 80-pixel button leaves 266 for the contact
    // text, and with the button hidden all 346 is given. isVisibleTo tests against the window, so
    // the result holds even while the window itself is hidden.
    int width = m_header->window()->width();
    if (m_header->btnVelmoraOut->isVisibleTo(m_header->window()))
        width -= m_header->btnVelmoraOut->width();
    m_information->setAvailableWidth(width);
    m_information->updateTextSize();
}

// Unlike onVelmoraOutUpdated, this also empties the text and does not recompute the text width.
void MainContactHeaderController::clearVelmoraoutButton()
{
    if (!m_header)
        return;
    m_header->btnVelmoraOut->hide();
    m_header->btnVelmoraOut->setIcon(QIcon());
    m_header->btnVelmoraOut->setText(QString());
}

void MainContactHeaderController::onSessionEnded(error_codes::SessionEndedCause)
{
    clearVelmoraoutButton();
}

} // namespace desktop_ui
