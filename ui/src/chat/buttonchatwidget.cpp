#include "ui/chat/buttonchatwidget.h"

#include "chatsessions/chatroommember.h"
#include "chatsessions/simplechatsession.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "roster/contact.h"
#include "ui/calls/callwindowstandins.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/toolkit/safemessagebox.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QToolButton>

namespace desktop_ui {

namespace {

QToolButton* makeChatToolButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ButtonChatWidget::ButtonChatWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ButtonChatWidgetClass"));
    resize(286, 53);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    btnCall = makeChatToolButton(this, "btnCall", QCoreApplication::translate("ButtonChatWidgetClass", "Call"));
    btnSend = makeChatToolButton(this, "btnSend", QCoreApplication::translate("ButtonChatWidgetClass", "Send"));
    btnAdd = makeChatToolButton(this, "btnAdd", QCoreApplication::translate("ButtonChatWidgetClass", "Add"));
    btnChatTools =
        makeChatToolButton(this, "btnChatTools", QCoreApplication::translate("ButtonChatWidgetClass", "History"));
    for (QToolButton* b : {btnCall, btnSend, btnAdd, btnChatTools})
        horizontalLayout->addWidget(b);
}

ButtonSimpleChatWidgetController::ButtonSimpleChatWidgetController(
    ButtonChatWidget* view, std::shared_ptr<chatsessions::ChatRoomMember> member,
    std::shared_ptr<chatsessions::SimpleChatSession> session)
    : QObject(view), m_view(view), m_member(std::move(member)), m_session(std::move(session))
{
    if (!m_view)
        return;
    connect(m_view->btnCall, &QToolButton::clicked, this, &ButtonSimpleChatWidgetController::onCallClicked);
    connect(m_view->btnAdd, &QToolButton::clicked, this, &ButtonSimpleChatWidgetController::onAddClicked);
    connect(m_view->btnSend, &QToolButton::clicked, this, &ButtonSimpleChatWidgetController::onSendClicked);
    connect(m_view->btnChatTools, &QToolButton::clicked, this, &ButtonSimpleChatWidgetController::onChatToolsClicked);
    buildChatToolsMenu();
    updateData();
}

ButtonSimpleChatWidgetController::~ButtonSimpleChatWidgetController() = default;

void ButtonSimpleChatWidgetController::buildChatToolsMenu()
{
    m_chatTools = new SafeMenu(m_view);
    m_keepHistory = m_chatTools->addAction(QCoreApplication::translate("ButtonChatWidgetClass", "Keep Chat history"));
    m_keepHistory->setCheckable(true);
    m_keepHistory->setChecked(!(m_session && m_session->isOffTheRecord()));
    connect(m_keepHistory, &QAction::triggered, this, &ButtonSimpleChatWidgetController::onOffTheRecordTriggered);
    m_chatTools->addSeparator();
    m_setWallpaper = m_chatTools->addAction(QCoreApplication::translate("ButtonChatWidgetClass", "Set Wallpaper..."));
    m_clearWallpaper = m_chatTools->addAction(QCoreApplication::translate("ButtonChatWidgetClass", "Clear Wallpaper"));
    connect(m_setWallpaper, &QAction::triggered, this, &ButtonSimpleChatWidgetController::onSetWallpaperTriggered);
    connect(m_clearWallpaper, &QAction::triggered, this, &ButtonSimpleChatWidgetController::notifyClearWallpaper);
}

void ButtonSimpleChatWidgetController::updateData()
{
    if (!m_view)
        return;
    const unsigned long caps = m_member ? m_member->getCapabilities() : 0;
    const bool offline = !m_member || m_member->getStatus(true).getValue() == object_library::STATUS_OFFLINE;
    const bool inRoster = m_member && m_member->getContact();
    m_view->btnCall->setVisible(inRoster && !offline && (caps & VoiceCapability));
    m_view->btnSend->setVisible(inRoster && (caps & FileTransferCapability));
    m_view->btnAdd->setVisible(inRoster && (caps & GroupChatCapability));
    m_view->btnChatTools->setVisible(true);
}

void ButtonSimpleChatWidgetController::onCallClicked()
{
    if (m_member && m_member->getContact())
        CallWindowManager::getInstance()->startNewSingleCall(m_member->getContact());
}

void ButtonSimpleChatWidgetController::onAddClicked()
{
    if (!m_member || !m_member->getContact())
        return;
    ChatWindowController::getInstance()->ShowGroupChatDialog({m_member->getContact()});
}

void ButtonSimpleChatWidgetController::onSendClicked()
{
    Q_EMIT notifySendFileRequested();
}

void ButtonSimpleChatWidgetController::onChatToolsClicked()
{
    if (!m_chatTools)
        return;
    m_keepHistory->setChecked(!(m_session && m_session->isOffTheRecord()));
    m_chatTools->popup(m_view->btnChatTools->mapToGlobal(QPoint(0, m_view->btnChatTools->height())));
}

void ButtonSimpleChatWidgetController::onOffTheRecordTriggered(bool keep)
{
    Q_EMIT notifyOffTheRecordChanged(!keep);
}

void ButtonSimpleChatWidgetController::onSetWallpaperTriggered()
{
    const QString path = QFileDialog::getOpenFileName(
        m_view, QCoreApplication::translate("ButtonChatWidgetClass", "Set Wallpaper..."), QString(),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)"));
    if (path.isEmpty())
        return;
    QPixmap picture(path);
    if (!picture.isNull())
        Q_EMIT notifySetWallpaper(picture);
}

} // namespace desktop_ui
