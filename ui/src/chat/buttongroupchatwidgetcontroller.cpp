#include "ui/chat/buttongroupchatwidgetcontroller.h"

#include "chatsessions/chatsessionbase.h"
#include "ui/chat/buttonchatwidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace desktop_ui {

ButtonGroupChatWidgetController::ButtonGroupChatWidgetController(ButtonChatWidget* view,
                                                                 std::shared_ptr<chatsessions::ChatSessionBase> session)
    : QObject(view), m_view(view), m_session(std::move(session))
{
    if (!m_view)
        return;
    for (QToolButton* button : {m_view->btnCall, m_view->btnSend, m_view->btnAdd, m_view->btnChatTools}) {
        if (button)
            button->hide();
    }
    for (QLabel* label : m_view->findChildren<QLabel*>()) {
        if (label->objectName().startsWith(QLatin1String("lbl")))
            label->hide();
    }
    auto* cell = new QWidget(m_view);
    cell->setObjectName(QStringLiteral("showCell"));
    auto* grid = new QGridLayout(cell);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_btnShow = new QPushButton(cell);
    m_btnShow->setObjectName(QStringLiteral("btnShow"));
    m_btnShow->setFlat(true);
    m_btnShow->setFixedSize(42, 32);
    m_btnShow->setIconSize(QSize(42, 32));
    m_btnShow->setCheckable(true);
    m_btnShow->setProperty("hide", true);
    m_btnShow->setToolTip(QCoreApplication::translate("ButtonChatWidgetClass", "Hide"));
    grid->addWidget(m_btnShow, 0, 0, Qt::AlignHCenter);
    m_lblShow = new QLabel(cell);
    m_lblShow->setObjectName(QStringLiteral("lblShow"));
    QFont font = m_lblShow->font();
    font.setPointSize(12);
    m_lblShow->setFont(font);
    m_lblShow->setCursor(Qt::ArrowCursor);
    m_lblShow->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_lblShow->setText(QCoreApplication::translate("ButtonChatWidgetClass", "Hide"));
    grid->addWidget(m_lblShow, 1, 0);
    if (m_view->horizontalLayout)
        m_view->horizontalLayout->insertWidget(0, cell);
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
