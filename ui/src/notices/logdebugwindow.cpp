/*
 * Builds the log window and ties it to the log manager's XMPP and P2P sinks and to the command
 * processor's long-log value. Each sink is added by addXmppSink or addP2PSink, which connect its
 * printMessage signal to onMessage. The matching remove function runs at most once per add,
 * because the m_*SinkAdded flags guard it; the close event and the destructor both call it. The
 * full-log box and the spin box together set the long-log value, where -1 means the full log.
 */
#include "ui/notices/logdebugwindow.h"

#include "command_processor/commandprocessor.h"
#include "logging/logmanager.h"
#include "ui/linux/platform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextCursor>

void Ui_LogDebugWindowClass::setupUi(QWidget* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName("LogDebugWindowClass");
    window->resize(714, 510);
    window->setMinimumSize(610, 370);
    window->setWindowIcon(QIcon(QStringLiteral(":/presence/velmorachat.png")));
    verticalLayout = new QVBoxLayout(window);
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    verticalLayout->setObjectName("verticalLayout");
    chkXMPPLog = new QCheckBox(window);
    chkXMPPLog->setObjectName("chkXMPPLog");
    chkXMPPLog->setChecked(true);
    verticalLayout->addWidget(chkXMPPLog);
    chkP2PLog = new QCheckBox(window);
    chkP2PLog->setObjectName("chkP2PLog");
    verticalLayout->addWidget(chkP2PLog);
    txtDebugMessage = new QTextBrowser(window);
    txtDebugMessage->setObjectName("txtDebugMessage");
    txtDebugMessage->setMinimumSize(590, 319);
    verticalLayout->addWidget(txtDebugMessage);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(6);
    horizontalLayout->setObjectName("horizontalLayout");
    chkFullLog = new QCheckBox(window);
    chkFullLog->setObjectName("chkFullLog");
    chkFullLog->setMinimumSize(90, 20);
    horizontalLayout->addWidget(chkFullLog);
    sbxLevel = new QSpinBox(window);
    sbxLevel->setObjectName("sbxLevel");
    sbxLevel->setMinimumSize(50, 20);
    // Long-log values are kept between 500 and 2000 in steps of 50.
    sbxLevel->setRange(500, 2000);
    sbxLevel->setSingleStep(50);
    sbxLevel->setWrapping(true);
    sbxLevel->setAlignment(Qt::AlignCenter);
    // valueChanged fires only when an edit is committed, not on each keystroke, so setLongLog is
    // not called with values still being typed.
    sbxLevel->setKeyboardTracking(false);
    horizontalLayout->addWidget(sbxLevel);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnClear = new QPushButton(window);
    btnClear->setObjectName("btnClear");
    horizontalLayout->addWidget(btnClear);
    btnClose = new QPushButton(window);
    btnClose->setObjectName("btnClose");
    btnClose->setMinimumSize(75, 25);
    horizontalLayout->addWidget(btnClose);
    verticalLayout->addLayout(horizontalLayout);
    retranslateUi(window);
    // Connects every on_<objectName>_<signal> slot, so the object names set above must match the
    // slot names.
    QMetaObject::connectSlotsByName(window);
}

void Ui_LogDebugWindowClass::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QStringLiteral("Log Debug Window"));
    // Only these two labels go through translation; the rest are fixed English.
    chkXMPPLog->setText(QCoreApplication::translate("LogDebugWindowClass", "XMPP Log"));
    chkP2PLog->setText(QCoreApplication::translate("LogDebugWindowClass", "P2P Log"));
    chkFullLog->setText(QStringLiteral("Full xmpp log"));
    btnClear->setText(QStringLiteral("Clear"));
    btnClose->setText(QStringLiteral("Close"));
}

namespace desktop_ui {

namespace {
logging::LogManager* logs()
{
    return logging::LogManager::getInstance();
}

command_processor::CommandProcessor* commands()
{
    return command_processor::CommandProcessor::getInstance();
}
} // namespace

LogDebugWindow::LogDebugWindow(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    setWindowFlags(windowFlags() | Qt::Window);
    // closeEvent is therefore always followed by deletion, and the destructor's removals then find
    // nothing left to do.
    setAttribute(Qt::WA_DeleteOnClose);
    // Older blocks are dropped once there are more than maximumBlocks, which bounds memory while
    // traffic keeps coming.
    txtDebugMessage->document()->setMaximumBlockCount(maximumBlocks);
    txtDebugMessage->setUndoRedoEnabled(false);
    Platform::getInstance()->setWindowShortcuts(this);

    const int longLog = commands()->getLongLog();
    // -1 means the full log. setChecked fires the connected stateChanged slot when the box
    // changes.
    if (longLog == -1)
        chkFullLog->setChecked(true);
    else // clamped here: the wrapping box would wrap it round instead
        sbxLevel->setValue(qBound(sbxLevel->minimum(), longLog, sbxLevel->maximum()));
    // Called explicitly because a signal may not fire. For example, if longLog is 500, setValue
    // leaves the spin box at its minimum of 500 and valueChanged does not fire, so this call still
    // sets the enabled state and the long-log value.
    on_chkFullLog_stateChanged(chkFullLog->checkState());
    // chkXMPPLog starts ticked in setupUi before the slots are connected, so its slot never ran
    // and the sink has to be added here.
    addXmppSink();
}

LogDebugWindow::~LogDebugWindow()
{
    // A window deleted without closing still takes its sinks away.
    removeXmppSink();
    removeP2PSink();
}

void LogDebugWindow::addXmppSink()
{
    logs()->addDestination(logging::XMPP_DESTINATION, QString());
    m_xmppSinkAdded = true;
    if (auto sink = logs()->getXMPPLogger())
        connect(sink.get(), &logging::XMPPLogger::printMessage, this, &LogDebugWindow::onMessage);
}

void LogDebugWindow::removeXmppSink()
{
    if (!m_xmppSinkAdded)
        return;
    // The flag is cleared first, so a second call from the destructor after closeEvent returns at
    // once.
    m_xmppSinkAdded = false;
    if (auto sink = logs()->getXMPPLogger())
        disconnect(sink.get(), nullptr, this, nullptr);
    logs()->removeDestination(logging::XMPP_DESTINATION, QString());
}

void LogDebugWindow::addP2PSink()
{
    logs()->addDestination(logging::P2P_DESTINATION, QString());
    m_p2pSinkAdded = true;
    if (auto sink = logs()->getP2PLogger())
        connect(sink.get(), &logging::P2PLogger::printMessage, this, &LogDebugWindow::onMessage);
}

void LogDebugWindow::removeP2PSink()
{
    if (!m_p2pSinkAdded)
        return;
    m_p2pSinkAdded = false;
    if (auto sink = logs()->getP2PLogger())
        disconnect(sink.get(), nullptr, this, nullptr);
    logs()->removeDestination(logging::P2P_DESTINATION, QString());
}

void LogDebugWindow::on_btnClose_clicked()
{
    close();
}

void LogDebugWindow::on_btnClear_clicked()
{
    txtDebugMessage->clear();
}

void LogDebugWindow::on_chkFullLog_stateChanged(int)
{
    if (chkFullLog->isChecked()) {
        sbxLevel->setEnabled(false);
        commands()->setLongLog(-1);
    } else {
        sbxLevel->setEnabled(true);
        // When the full log is turned off, the spin box's current value becomes the long-log value
        // again.
        commands()->setLongLog(sbxLevel->value());
    }
}

void LogDebugWindow::on_chkXMPPLog_stateChanged(int)
{
    if (chkXMPPLog->isChecked()) {
        addXmppSink();
    } else {
        // Whatever sink is there now (another window may have replaced it)
        // stops reaching this one.
        if (auto sink = logs()->getXMPPLogger())
            disconnect(sink.get(), nullptr, this, nullptr);
        // Setting the flag makes removeXmppSink go on to removeDestination even if this window had
        // not recorded adding the sink.
        m_xmppSinkAdded = true;
        removeXmppSink();
    }
}

void LogDebugWindow::on_chkP2PLog_stateChanged(int)
{
    if (chkP2PLog->isChecked()) {
        addP2PSink();
    } else {
        if (auto sink = logs()->getP2PLogger())
            disconnect(sink.get(), nullptr, this, nullptr);
        m_p2pSinkAdded = true;
        removeP2PSink();
    }
}

void LogDebugWindow::on_sbxLevel_valueChanged(int)
{
    commands()->setLongLog(sbxLevel->value());
}

void LogDebugWindow::onMessage(QString message)
{
    // Works on a copy of the widget's cursor, so the user's own cursor and selection stay where
    // they are. The text is appended exactly as given, with no line break added.
    QTextCursor cursor = txtDebugMessage->textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    cursor.insertText(message);
    QScrollBar* bar = txtDebugMessage->verticalScrollBar();
    // Scrolls to the newest entry after each message, so a user who has scrolled up is moved back
    // to the bottom.
    bar->setValue(bar->maximum());
}

void LogDebugWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The sinks are removed only for a close that is actually accepted.
    if (!event->isAccepted())
        return;
    removeXmppSink();
    removeP2PSink();
    // closed is emitted at most once, even if the window gets more than one close event.
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closed();
    }
}

} // namespace desktop_ui
