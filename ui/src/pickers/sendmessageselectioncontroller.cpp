/*
 * Drives the send wizard's two steps on top of the contact selection window controller: a contact
 * page where recipients are picked, and a compose page (the message widget and its controller)
 * where a file and a text are chosen. The constructors choose the starting step and whether Cancel
 * on the compose page goes back (m_back) or closes. OK on the compose page moves to SENDING and
 * runs the upload dialog modally inside commitData; the dialog's notifyFinished either returns the
 * wizard to the compose step or closes it. While that modal run lasts, m_inModalRun turns any
 * close into m_closePending, which commitData acts on once showDialog has returned.
 */
#include "ui/pickers/sendmessageselectioncontroller.h"

#include "ui/chat/sendmessagetextedit.h"
#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/sendmessageprogresswidget.h"
#include "ui/pickers/sendmessagewidget.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStackedWidget>

namespace desktop_ui {

namespace {

// Reason strings passed with each state change; OK_REASON is also used when the upload dialog
// reports back in onFinished.
const char* const OK_REASON = "SendMessageSelectionController: okClicked";
const char* const CANCEL_REASON = "SendMessageSelectionController: cancelClicked";

// Translated under the selection window's context, so the button and title texts share that
// window's translations.
QString selectionText(const char* text)
{
    return QCoreApplication::translate("ContactSelectionWindowClass", text);
}

} // namespace

SendMessageSelectionController::SendMessageSelectionController(ContactSelectionWindow* window, ContactList contacts,
                                                               QString const& filePath)
    : ContactSelectionWindowController(window, SEND_WINDOW, contacts)
{
    LOG_ENTRY(MEMORY) << "SendMessageSelectionController";
    // Opened with a contact list, the wizard starts on the contact page, and Cancel on the compose
    // page returns there.
    m_back = true;
    applyWindowSizes();
    init(contacts);
    // A given file skips the contact page: the wizard opens on the compose step with the file set,
    // and m_back is cleared before updateInterface reads it, so Cancel closes instead of going
    // back.
    if (!filePath.isEmpty()) {
        setState(SECOND_PAGE, QStringLiteral("SendMessageSelectionController constructor with file selected"));
        if (m_pageController)
            m_pageController->setFilePath(filePath);
        m_back = false;
    }
    updateInterface();
}

SendMessageSelectionController::SendMessageSelectionController(ContactSelectionWindow* window,
                                                               std::shared_ptr<roster::Contact> contact)
    : ContactSelectionWindowController(window, SEND_WINDOW, contact ? ContactList{contact} : ContactList())
    , m_contact(std::move(contact))
{
    LOG_ENTRY(MEMORY) << "SendMessageSelectionController";
    // This wizard always opens on the compose step, so there is no contact page to go back to.
    m_back = false;
    applyWindowSizes();
    ContactList preselected;
    if (m_contact)
        preselected.append(m_contact);
    init(preselected);
    setState(SECOND_PAGE, QStringLiteral("SendMessageSelectionController constructor with one contact"));
    updateInterface();
}

SendMessageSelectionController::~SendMessageSelectionController()
{
    LOG_ENTRY(MEMORY) << "~SendMessageSelectionController";
    // The dialog is a child of the window and goes with it.
}

QString SendMessageSelectionController::file() const
{
    // Empty when no page controller was made, which happens when init found no window.
    return m_pageController ? m_pageController->getFilePath() : QString();
}

void SendMessageSelectionController::applyWindowSizes()
{
    // Minimum 469x352, opened at 469x355.
    if (ContactSelectionWindow* view = window()) {
        view->setMinimumSize(469, 352);
        view->resize(469, 355);
    }
}

void SendMessageSelectionController::init(ContactList preselected)
{
    ContactSelectionWindow* view = window();
    if (view) {
        // The compose page and its controller exist only when there is a window; otherwise both
        // stay null, and later methods check for that.
        m_page = new SendMessageWidget(view);
        insertWidget(m_page);
        m_pageController = new SendMessageWidgetController(m_page);
        // Both signals feed the OK button; onOkButtonEnable adds the recipient condition on top.
        connect(m_pageController, &SendMessageWidgetController::textMessageHasText, this,
                &SendMessageSelectionController::onOkButtonEnable);
        connect(m_pageController, &SendMessageWidgetController::filePathHasFile, this,
                &SendMessageSelectionController::onOkButtonEnable);
    }
    ContactList offered;
    // Offered contacts are the roster contacts with the file-store capability bit (0x40), found
    // with an empty search text and default sort options.
    for (const auto& contact : roster::RosterManager::getInstance()->findContacts(
             QString(), nullptr, FILE_MESSAGE_CAPABILITY, roster::RosterSortOptions(0), QString()))
        offered.append(contact);
    initialize(offered, {}, std::move(preselected), true, FILE_MESSAGE_CAPABILITY);
}

void SendMessageSelectionController::updateInterface()
{
    ContactSelectionWindow* view = window();
    if (!view) {
        LOG_ENTRY(ERROR) << "updateInterface" << ": window is null";
        return;
    }
    switch (state()) {
    case CONTACT_PAGE:
        // On the contact page "Next" is enabled only while at least one contact is selected.
        view->mainStackedWidget->setCurrentWidget(view->pageContacts);
        view->buttonOK->setEnabled(!getBaseContactSelectedList().isEmpty());
        view->buttonOK->setText(selectionText("Next"));
        view->buttonCancel->setText(selectionText("Cancel"));
        view->setWindowTitle(selectionText("Send File"));
        break;
    case SECOND_PAGE: {
        if (!m_page || !m_pageController) {
            LOG_ENTRY(ERROR) << "updateInterface" << ": message page is null";
            return;
        }
        // The recipients shown are rebuilt from the current selection each time the compose step
        // shows, so a change made after going back carries through.
        m_pageController->initToContacts(getBaseContactSelectedList());
        view->mainStackedWidget->setCurrentWidget(m_page);
        // OK is wanted when there is a text or a file; onOkButtonEnable then also requires a
        // recipient.
        onOkButtonEnable(!m_pageController->getMessage().isEmpty() || !m_pageController->getFilePath().isEmpty());
        view->buttonOK->setText(selectionText("Send"));
        // With "Back" the editor loses focus; when the wizard opened straight on this step, focus
        // goes into the editor.
        if (m_back) {
            view->buttonCancel->setText(selectionText("Back"));
            m_page->txtMessageData->clearFocus();
        } else {
            view->buttonCancel->setText(selectionText("Cancel"));
            m_page->txtMessageData->setFocus(Qt::OtherFocusReason);
        }
        view->setWindowTitle(selectionText("Send File"));
        break;
    }
    default:
        // Reached in SENDING and CLOSING, when nothing is shown anew.
        LOG_ENTRY(ERROR) << "ContactSelectionWindowController:: update interface  invalid state "
                         << QString::number(int(state()));
        break;
    }
}

void SendMessageSelectionController::onOkButtonEnable(bool enable)
{
    ContactSelectionWindow* view = window();
    if (!view) {
        LOG_ENTRY(ERROR) << "onOkButtonEnable" << ": window is null";
        return;
    }
    // Sending to nobody is not a send: the compose step needs a recipient
    // besides a file or a text.
    if (state() == SECOND_PAGE)
        enable = enable && !getBaseContactSelectedList().isEmpty();
    else if (state() == CONTACT_PAGE)
        return; // "Next" follows the picker's selection
    // Example: on the compose step with a file chosen but no contact selected, enable arrives true
    // and the button is disabled.
    view->buttonOK->setEnabled(enable);
}

void SendMessageSelectionController::on_buttonOKClicked()
{
    switch (state()) {
    case CONTACT_PAGE:
        setState(SECOND_PAGE, QString::fromLatin1(OK_REASON));
        updateInterface();
        break;
    case SECOND_PAGE:
        // The button may have been clicked through a stale enabled state.
        if (getBaseContactSelectedList().isEmpty()) {
            LOG_ENTRY(WARNING) << "on_buttonOKClicked" << ": no recipient";
            return;
        }
        // The state stays SENDING for the whole modal run; onFinished moves it to SECOND_PAGE or
        // CLOSING.
        setState(SENDING, QString::fromLatin1(OK_REASON));
        commitData();
        break;
    default:
        LOG_ENTRY(ERROR) << "ContactSelectionWindowController:: ok button clicked invalid state "
                         << QString::number(int(state()));
        break;
    }
}

void SendMessageSelectionController::on_buttonCancelClicked()
{
    const QString reason = QString::fromLatin1(CANCEL_REASON);
    switch (state()) {
    case CONTACT_PAGE:
        // Cancel on the contact page ends the wizard, deferred if a modal run is active.
        setState(CLOSING, reason);
        closeWhenSafe();
        break;
    case SECOND_PAGE:
        if (m_back) {
            // Going back only changes the shown page; the text and file stay in the page
            // controller.
            setState(CONTACT_PAGE, reason);
            updateInterface();
        } else {
            setState(CLOSING, reason);
            closeWhenSafe();
        }
        break;
    default:
        // SENDING and CLOSING ignore Cancel apart from this log entry.
        LOG_ENTRY(ERROR) << "ContactSelectionWindowController:: cancel button clicked invalid state "
                         << QString::number(int(state()));
        break;
    }
}

void SendMessageSelectionController::commitData()
{
    ContactSelectionWindow* view = window();
    if (!view || !m_pageController) {
        LOG_ENTRY(ERROR) << "commitData" << ": window or message page is null";
        return;
    }
    // Recipients are the Jabber ids of the selected contacts; null contacts and those without an
    // id are skipped.
    SendMessageProgressWidget::Recipients recipients;
    for (const auto& contact : getBaseContactSelectedList()) {
        if (contact && contact->getJabberId())
            recipients.append(contact->getJabberId());
    }
    // The earlier dialog may still be finishing its own run's last event.
    if (m_progress) {
        // The old dialog is disconnected first so a late notifyFinished from it cannot reach
        // onFinished during the new run, and deleted later because it may still be inside its own
        // event.
        disconnect(m_progress, nullptr, this, nullptr);
        m_progress->deleteLater();
    }
    // Parented to the window; m_progress is a QPointer, so it reads null once the dialog is
    // destroyed.
    m_progress = new SendMessageProgressWidget(view);
    connect(m_progress, &SendMessageProgressWidget::notifyFinished, this, &SendMessageSelectionController::onFinished);

    // showDialog runs a nested event loop; if the controller is destroyed meanwhile, the guard
    // reads null and no member is touched afterwards.
    QPointer<SendMessageSelectionController> alive(this);
    QPointer<SendMessageProgressWidget> dialog(m_progress);
    // While this flag is set, closeWhenSafe and onSessionEnded only mark m_closePending, so the
    // window is not released while the dialog is still running on it.
    m_inModalRun = true;
    m_progress->showDialog(m_pageController->getMessage(), recipients, m_pageController->getFilePath());
    if (!alive)
        return;
    m_inModalRun = false;
    // A close asked for during the run is carried out now that showDialog has returned.
    if (m_closePending) {
        m_closePending = false;
        closeWindow();
    }
}

void SendMessageSelectionController::onFinished(bool back)
{
    // Disconnecting after the first signal means only one notifyFinished per dialog is acted on.
    if (m_progress)
        disconnect(m_progress, nullptr, this, nullptr);
    const QString reason = QString::fromLatin1(OK_REASON);
    if (back) {
        // The compose page is still showing, since SENDING changed no page; only the state
        // returns.
        setState(SECOND_PAGE, reason);
        return;
    }
    setState(CLOSING, reason);
    // Usually called from inside the modal run, so this sets m_closePending and commitData closes
    // the window after showDialog returns.
    closeWhenSafe();
}

void SendMessageSelectionController::onSessionEnded(error_codes::SessionEndedCause cause)
{
    if (!m_inModalRun) {
        // With no dialog running, the base's handling applies at once.
        ContactSelectionWindowController::onSessionEnded(cause);
        return;
    }
    // The upload dialog closes itself on the same signal; the window goes
    // once its run has returned.
    if (state() != CLOSING)
        setState(CLOSING, QStringLiteral("SendMessageSelectionController: session ended"));
    m_closePending = true;
}

void SendMessageSelectionController::closeWhenSafe()
{
    // Example: notifyFinished(false) during the run lands here with m_inModalRun true, so only
    // m_closePending is set.
    if (m_inModalRun)
        m_closePending = true;
    else
        closeWindow();
}

} // namespace desktop_ui
