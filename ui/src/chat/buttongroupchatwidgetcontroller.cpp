#include "ui/chat/buttongroupchatwidgetcontroller.h"

#include "chatsessions/chatsessionbase.h"
#include "ui/chat/buttonchatwidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace desktop_ui {

ButtonGroupChatWidgetController::ButtonGroupChatWidgetController(ButtonChatWidget* view,
                                                                 std::shared_ptr<chatsessions::ChatSessionBase> session)
    : QObject(view), m_view(view), m_session(std::move(session))
{
    if (!m_view)
        return;
    // The one-to-one buttons and their labels stay hidden in a room; the
    // member list's toggle is the view's own.
    for (QPushButton* button : {m_view->btnCall, m_view->btnSend, m_view->btnAdd, m_view->btnChatTools}) {
        if (button)
            button->hide();
    }
    for (QLabel* label : {m_view->lblCall, m_view->lblSend, m_view->lblAdd, m_view->lblChatTools}) {
        if (label)
            label->hide();
    }
    m_btnShow = m_view->btnShow;
    m_lblShow = m_view->lblShow;
    if (!m_btnShow || !m_lblShow)
        return;
    m_btnShow->setCheckable(true);
    m_btnShow->setProperty("hide", true);
    m_btnShow->setToolTip(QCoreApplication::translate("ButtonChatWidgetClass", "Hide"));
    m_lblShow->setText(QCoreApplication::translate("ButtonChatWidgetClass", "Hide"));
    m_btnShow->show();
    m_lblShow->show();
    connect(m_btnShow, &QPushButton::toggled, this, &ButtonGroupChatWidgetController::onShow);
    m_lblShow->installEventFilter(this);
    if (m_session)
        connect(m_session.get(), &chatsessions::ChatSessionBase::notifyEndChatSession, this,
                &ButtonGroupChatWidgetController::onEndChatSession);
}

ButtonGroupChatWidgetController::~ButtonGroupChatWidgetController() = default;

void ButtonGroupChatWidgetController::onShow(bool hide)
{
    Q_EMIT notifyShow(hide);
}

void ButtonGroupChatWidgetController::onEndChatSession() {}

bool ButtonGroupChatWidgetController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lblShow && event->type() == QEvent::MouseButtonRelease) {
        // Toggling emits toggled(), which runs onShow.
        m_btnShow->setChecked(!m_btnShow->isChecked());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace desktop_ui
