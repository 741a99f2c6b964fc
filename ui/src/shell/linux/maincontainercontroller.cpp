#include "ui/shell/linux/maincontainercontroller.h"

#include "filestore_manager/filestoremanager.h"
#include "logging/logmanager.h"
#include "calling/callbase.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/dialpadcontainerwidget.h"
#include "ui/calls/linux/dialpadcontainerwidgetcontroller.h"
#include "ui/contactlist/linux/contactlistcontainercontroller.h"
#include "ui/messages/linux/messagescontainerwidgetcontroller.h"
#include "ui/shell/maincontainer.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/safemessagebox.h"
#include "welkin/welkinmanager.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace desktop_ui {

namespace {

// Applies the style sheet again so that rules on a changed property hold.
void restyle(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

MainContainerController::MainContainerController(MainContainer* view)
{
    LOG_ENTRY(MEMORY) << "MainContainerController()";
    initialize(view);
}

MainContainerController::~MainContainerController()
{
    LOG_ENTRY(MEMORY) << "~MainContainerController()";
}

void MainContainerController::initialize(MainContainer* view)
{
    setParent(view);
    m_view = view;
    if (!view)
        return;
    m_contactListController = new ContactListContainerController(view->contactListContainer);
    m_messagesController = new MessagesContainerWidgetController(view->messagesContainer);
    // The dial pad waits for its page (ensureDialpad).

    const QList<QPair<QPushButton*, int>> buttons{
        {view->btnContacts, CONTACTS_VIEW}, {view->btnMessages, MESSAGES_VIEW}, {view->btnDialpad, DIALPAD_VIEW}};
    for (const auto& [button, page] : buttons) {
        const int mapped = page;
        connect(button, &QPushButton::clicked, this, [this, mapped] { onButtonClicked(mapped); });
        connect(button, &QPushButton::pressed, this, [this, mapped] { onButtonPressed(mapped); });
        connect(button, &QPushButton::released, this, [this] { onButtonPressed(-1); });
    }
    connect(view->btnWelkin, &QPushButton::pressed, this, &MainContainerController::onWelkinPressed);
    connect(view->btnWelkin, &QPushButton::clicked, this, &MainContainerController::onWelkinClicked);

    auto* opener = OpenWindowsController::getInstance();
    connect(opener, &OpenWindowsController::notifyWelkinWebBrowserClosed, this,
            &MainContainerController::onWelkinBrowserClosed);
    connect(opener, &OpenWindowsController::notifyWelkinWebBrowserOpened, this,
            &MainContainerController::onWelkinBrowserOpened);
    setWelkinButtonStates(QStringLiteral("inactive"));
    connect(filestore_manager::FilestoreManager::getInstance(),
            &filestore_manager::FilestoreManager::notifyUnreadCountChanged, this,
            &MainContainerController::onFilestoreManagerUnreadChanged);
    view->mainContainerStack->setCurrentIndex(0);
}

void MainContainerController::ensureDialpad()
{
    if (m_dialpadController || !m_view)
        return;
    QObject::disconnect(m_callStatusWatch);
    m_dialpadController = new DialPadContainerWidgetController(m_view->setupDialpad());
    if (m_keyPressesConnected)
        m_dialpadController->connectKeyPressSignals();
}

QPushButton* MainContainerController::buttonOf(int view) const
{
    if (!m_view)
        return nullptr;
    switch (view) {
    case CONTACTS_VIEW:
        return m_view->btnContacts;
    case MESSAGES_VIEW:
        return m_view->btnMessages;
    case DIALPAD_VIEW:
        return m_view->btnDialpad;
    default:
        return nullptr;
    }
}

void MainContainerController::onButtonClicked(int view)
{
    setCurrentView(static_cast<MainContainerView>(view));
}

void MainContainerController::onButtonPressed(int view)
{
    setButtonStates(view, "Pushed");
}

void MainContainerController::setButtonStates(int view, const char* property)
{
    if (!m_view)
        return;
    QPushButton* marked = buttonOf(view);
    for (QPushButton* button : {m_view->btnContacts, m_view->btnMessages, m_view->btnDialpad}) {
        button->setProperty(property, button == marked);
        restyle(button);
    }
    addMessageCountBadge(filestore_manager::FilestoreManager::getInstance()->getUnreadCount());
}

void MainContainerController::setCurrentView(MainContainerView view)
{
    if (!m_view) {
        LOG_ENTRY(ERROR) << "MainContainerController::setCurrentView - this->maincontainer is null";
        return;
    }
    if (!m_view->mainContainerStack) {
        LOG_ENTRY(ERROR) << "MainContainerController::setCurrentView->mainContainerStack - this->maincontainer is null";
        return;
    }
    setButtonStates(view, "Active");
    switch (view) {
    case CONTACTS_VIEW:
        if (!m_view->pageContacts) {
            LOG_ENTRY(ERROR) << "MainContainerController::setCurrentView - this->contactListContainer is null";
            return;
        }
        m_view->mainContainerStack->setCurrentWidget(m_view->pageContacts);
        break;
    case MESSAGES_VIEW:
        if (!m_view->pageMessages) {
            LOG_ENTRY(ERROR) << "MainContainerController::setCurrentView - this->messagesContainer is null";
            return;
        }
        m_view->mainContainerStack->setCurrentWidget(m_view->pageMessages);
        break;
    case DIALPAD_VIEW:
        ensureDialpad();
        m_view->mainContainerStack->setCurrentWidget(m_view->pageDialpad);
        break;
    default:
        break;
    }
    Q_EMIT notifyCurrentViewChange();
}

MainContainerControllerBase::MainContainerView MainContainerController::getCurrentView()
{
    if (!m_view) {
        LOG_ENTRY(ERROR) << "MainContainerController::getCurrentView - this->maincontainer is null";
        return CONTACTS_VIEW;
    }
    if (!m_view->mainContainerStack) {
        LOG_ENTRY(ERROR) << "MainContainerController::getCurrentView - this->maincontainer->mainContainerStack is null";
        return CONTACTS_VIEW;
    }
    QWidget* page = m_view->mainContainerStack->currentWidget();
    if (page == m_view->pageMessages)
        return MESSAGES_VIEW;
    if (page == m_view->pageDialpad)
        return DIALPAD_VIEW;
    return CONTACTS_VIEW;
}

void MainContainerController::addMessageCountBadge(int count)
{
    if (!m_view)
        return;
    QPushButton* button = m_view->btnMessages;
    const bool active = button->property("Active").toBool() || button->property("Pushed").toBool();
    const QString base = active ? QStringLiteral(":/buttons/bottombar-messages-active.png")
                                : QStringLiteral(":/buttons/bottombar-messages.png");
    if (count < 1) {
        button->setIcon(QIcon(base));
        return;
    }
    QPixmap picture(base);
    // The pills hold up to three digits; larger counts show "999".
    const QString text = QString::number(qMin(count, 999));
    const QPixmap pill(QStringLiteral(":/messages/pill-%1.png").arg(text.size()));
    QPainter painter(&picture);
    const int pillX = picture.width() - pill.width() - 1;
    const int pillY = 3;
    painter.drawPixmap(pillX, pillY, pill);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font(QStringLiteral("Helvetica"), 9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QPen(QBrush(Qt::white), 2, Qt::SolidLine));
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.boundingRect(text).height();
    const int x = pillX + pill.width() / 2 - textWidth / 2;
    const int y = metrics.ascent() + (pill.height() / 2 - textHeight / 2 + 3);
    painter.drawText(x, y, text);
    painter.end();
    button->setIcon(QIcon(picture));
}

void MainContainerController::onFilestoreManagerUnreadChanged(int)
{
    addMessageCountBadge(filestore_manager::FilestoreManager::getInstance()->getUnreadCount());
}

void MainContainerController::setWelkinButtonStates(QString state)
{
    if (!m_view)
        return;
    m_view->btnWelkin->setProperty("state", state);
    restyle(m_view->btnWelkin);
}

void MainContainerController::onWelkinPressed()
{
    setWelkinButtonStates(OpenWindowsController::getInstance()->isWelkinWebBrowserOpen() ? QStringLiteral("activepushed")
                                                                                         : QStringLiteral("pushed"));
}

void MainContainerController::onWelkinBrowserOpened()
{
    setWelkinButtonStates(QStringLiteral("active"));
}

void MainContainerController::onWelkinBrowserClosed()
{
    setWelkinButtonStates(QStringLiteral("inactive"));
}

void MainContainerController::onWelkinClicked()
{
    auto* opener = OpenWindowsController::getInstance();
    if (opener->isWelkinWebBrowserOpen()) {
        opener->closeWelkinWebBrowser();
        return;
    }
    auto* welkin = welkin::WelkinManager::getInstance();
    connect(welkin, &welkin::WelkinManager::notifyRequestAvatarShopUrlReady, this,
            &MainContainerController::onWelkinAvatarRequestReady);
    connect(welkin, &welkin::WelkinManager::notifyRequestAvatarShopUrlError, this,
            &MainContainerController::onWelkinAvatarRequestError);
    welkin->requestAvatarShopUrl();
}

void MainContainerController::disconnectWelkin()
{
    disconnect(welkin::WelkinManager::getInstance(), nullptr, this, nullptr);
}

void MainContainerController::onWelkinAvatarRequestReady(command_library::Transaction::TransactionResult result,
                                                          const QString& url)
{
    disconnectWelkin();
    if (result == command_library::Transaction::TRANSACTION_SUCCESS) {
        LOG_ENTRY(DEBUG) << "onWelkinAvatarRequestReady" << " Welkin Avatar Request SUCCESSFUL, openning browser...";
        OpenWindowsController::getInstance()->OpenWelkinWebBrowser(url);
        return;
    }
    LOG_ENTRY(DEBUG) << "onWelkinAvatarRequestReady" << " Welkin Avatar Request TIMEOUT.";
    showWelkinMessageError();
}

void MainContainerController::onWelkinAvatarRequestError(const QString& message)
{
    disconnectWelkin();
    LOG_ENTRY(DEBUG) << "onWelkinAvatarRequestError" << " Welkin Avatar Request ERROR: " << message;
    showWelkinMessageError();
}

void MainContainerController::showWelkinMessageError()
{
    SafeMessageBox box(nullptr, QMessageBox::Critical, QCoreApplication::translate("SettingWindowClass", "Welkin"),
                       QCoreApplication::translate("SettingWindowClass",
                                                   "We are sorry, Welkin is not available.\nTry again later."),
                       QMessageBox::NoButton);
    box.setObjectName(QStringLiteral("welkinError"));
    box.addButton(QCoreApplication::translate("DialogButtonMessage", "OK"), QMessageBox::AcceptRole);
    box.exec();
}

void MainContainerController::onEstablished()
{
    if (!m_view)
        return;
    // Calls come with a session: the dial pad shows a call's status from
    // its first one, built then if the user has not opened it yet.
    if (!m_dialpadController && !m_callStatusWatch) {
        m_callStatusWatch = connect(CallWindowManager::getInstance(), &CallWindowManager::notifyCallStatusUpdated, this,
                                    [this](std::shared_ptr<calling::CallBase> call, int reason) {
                                        if (m_dialpadController)
                                            return;
                                        ensureDialpad();
                                        if (m_dialpadController)
                                            m_dialpadController->onCallStatusUpdated(std::move(call), reason);
                                    });
    }
    m_view->mainContainerStack->setCurrentWidget(m_view->pageContacts);
    setButtonStates(CONTACTS_VIEW, "Active");
    addMessageCountBadge(0);
}

void MainContainerController::onSessionEnded(error_codes::SessionEndedCause cause)
{
    MainContainerControllerBase::onSessionEnded(cause);
    addMessageCountBadge(0);
}

} // namespace desktop_ui
