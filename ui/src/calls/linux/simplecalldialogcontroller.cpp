/*
 * Adapts the shared call window controller to the desktop. The constructor runs the base's
 * initialize, fixes the window's flags and height, and hides the free-call label. The overrides
 * then show or hide the window's labels and buttons as the base reports the call's state. An
 * incoming call is shown without taking focus and starts the dock bounce. The bounce stops when
 * the window gets focus, when the call is released or when the controller is destroyed, and
 * m_dockBouncing makes each stop act once.
 */
#include "ui/calls/linux/simplecalldialogcontroller.h"

#include "logging/logmanager.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/simplecalldialog.h"
#include "ui/linux/dock.h"
#include "ui/toolkit/avatarwidget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace desktop_ui {

SimpleCallDialogController::SimpleCallDialogController(SimpleCallDialog* view)
    : SimpleCallDialogControllerBase(view)
{
    LOG_ENTRY(MEMORY) << "SimpleCallDialogController(SimpleCallDialog*)";
    m_linkStyle = QStringLiteral("color: white; text-decoration: none;");
    initialize();
    if (view) {
        view->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                             Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        view->setFixedHeight(270);
        view->avatarWidget->setPhotoFrame(QStringLiteral(":/call/avatar.png"));
    }
    // The argument is ignored: the free-call label is always hidden.
    setFreeCall(false);
}

SimpleCallDialogController::~SimpleCallDialogController()
{
    LOG_ENTRY(MEMORY) << "~SimpleCallDialogController";
    stopDockBounce();
}

bool SimpleCallDialogController::setCall(std::shared_ptr<calling::CallBase> call)
{
    // Each new call starts with the audio-settings button hidden; showAudioLink shows it again.
    if (m_view)
        m_view->btnAudioSettings->hide();
    return SimpleCallDialogControllerBase::setCall(call);
}

void SimpleCallDialogController::connectUiSignals()
{
    SimpleCallDialogControllerBase::connectUiSignals();
    if (!m_view)
        return;
    connect(m_view, &SimpleCallDialog::notifyFocused, this, &SimpleCallDialogController::onWindowFocused);
    connect(m_view, &SimpleCallDialog::notifyFocusedOut, this, &SimpleCallDialogController::onWindowFocusedOut);
    connect(m_view->btnAudioSettings, &QPushButton::clicked, this,
            &SimpleCallDialogControllerBase::onAudioSettingsButton);
}

// An incoming call shows the window without taking the focus and asks for
// the user's attention through the tray and the window manager.
void SimpleCallDialogController::showIncomingEvent()
{
    if (!m_view)
        return;
    // Shown without being activated: the window manager would otherwise give
    // a new window the focus, and the user typing elsewhere would answer.
    m_view->setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_view->show();
    // Reset straight away, so later shows activate the window as usual.
    m_view->setAttribute(Qt::WA_ShowWithoutActivating, false);
    m_attentionPending = false;
    // Pending attention becomes true only when no bounce was running and the window state is
    // exactly Qt::WindowActive; otherwise it stays false.
    if (!m_dockBouncing && m_view->windowState() == Qt::WindowActive)
        m_attentionPending = true;
    m_dockBouncing = true;
    MacDockHelper::getInstance()->bounceDock();
}

void SimpleCallDialogController::stopDockBounce()
{
    // The guard skips stopBounce when nothing bounces, e.g. in the destructor after focus has
    // already stopped it.
    if (!m_dockBouncing)
        return;
    MacDockHelper::getInstance()->stopBounce();
    m_dockBouncing = false;
}

void SimpleCallDialogController::onWindowFocused()
{
    stopDockBounce();
}

void SimpleCallDialogController::onWindowFocusedOut()
{
    // While the dock still bounces, leaving the window keeps any pending attention.
    if (!m_dockBouncing)
        m_attentionPending = false;
}

void SimpleCallDialogController::updateCallInterface()
{
    SimpleCallDialogControllerBase::updateCallInterface();
    // A released call stops the bounce even if the window never got focus.
    if (m_call && m_call->getCallState() == calling::CallBase::Released)
        stopDockBounce();
}

void SimpleCallDialogController::setFreeCall(bool)
{
    if (m_view)
        m_view->lblCallFree->hide();
}

void SimpleCallDialogController::setErrorStatus(bool error)
{
    SimpleCallDialogControllerBase::setErrorStatus(error);
    if (!m_view)
        return;
    m_view->lblCallStatusLeft->setVisible(error);
    m_view->lblCallStatusRight->setVisible(error);
    m_view->avatarWidget->setTransparentEffect(error);
}

void SimpleCallDialogController::setTitle()
{
    if (!m_view || !m_call)
        return;
    const QString status = CallWindowManager::getStatusMessage(m_call->getCallState());
    // A conference reads "Conference Call (status)", an incoming call "Incoming call (status)",
    // and any other call shows the status alone.
    if (m_call->isConferenceCall())
        m_view->setWindowTitle(QStringLiteral("%1 (%2)").arg(
            QCoreApplication::translate("CallWindowClass", "Conference Call"), status));
    else if (m_call->isIncomingCall())
        m_view->setWindowTitle(QStringLiteral("Incoming call (%1)").arg(status));
    else
        m_view->setWindowTitle(status);
}

void SimpleCallDialogController::showAudioLink(const QString& text)
{
    if (!m_view)
        return;
    m_view->lblErrorMessage->setText(text);
    m_view->btnAudioSettings->show();
}

void SimpleCallDialogController::showlblStatus(bool)
{
    // The argument is ignored: the status label is always shown.
    if (m_view)
        m_view->lblCallStatus->show();
}

QString SimpleCallDialogController::getCallRateText()
{
    // A template with two placeholders inside parentheses, with "/min" after the second one.
    return QCoreApplication::translate("CallWindowClass", "(%1 %2/min)");
}

// Ignores the quality; this controller draws nothing for it.
void SimpleCallDialogController::setCallQualityPixmap(calling::CallBase::CallQuality)
{
}

} // namespace desktop_ui
