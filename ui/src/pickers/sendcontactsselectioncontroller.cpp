/*
 * Runs the two-page send-contacts wizard on the selection window. The state kept by the base
 * (CONTACT_PAGE, SECOND_PAGE, SENDING, CLOSING) selects what updateInterface shows: the contact
 * page with Next and Cancel, or the message page with "Send contacts" and Back. OK moves forward
 * and sends from the second page; Cancel closes from the first page and goes back from the second.
 * Without a recipient, updateInterface disables OK.
 */
#include "ui/pickers/sendcontactsselectioncontroller.h"

#include "ui/pickers/contactselectionwindow.h"
#include "ui/pickers/sendcontactwidget.h"

#include "contact_manager/contactmanager.h"
#include "logging/logmanager.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStackedWidget>

namespace desktop_ui {

SendContactsSelectionController::SendContactsSelectionController(ContactSelectionWindow* window,
                                                                 std::shared_ptr<roster::Contact> recipient,
                                                                 ContactList preselected)
    : ContactSelectionWindowController(window, SEND_WINDOW, preselected)
    , m_recipient(std::move(recipient))
{
    // Offers only contacts the roster returns for the contact-exchange capability bit. The same
    // mask goes to the picker.
    ContactList offered;
    for (const auto& contact : roster::RosterManager::getInstance()->findContacts(
             QString(), nullptr, CONTACT_EXCHANGE_CAPABILITY, roster::RosterSortOptions(0), QString()))
        offered.append(contact);
    initialize(offered, {}, preselected, false, CONTACT_EXCHANGE_CAPABILITY);
    // The message page and its controller exist only with a window, so every later use checks
    // m_page or m_pageController.
    if (window) {
        m_page = new SendContactWidget(window);
        insertWidget(m_page);
        m_pageController = new SendContactWidgetController(m_page);
    }
    updateInterface();
}

SendContactsSelectionController::~SendContactsSelectionController()
{
    LOG_ENTRY(MEMORY) << "~SendContactsSelectionController";
}

void SendContactsSelectionController::updateInterface()
{
    ContactSelectionWindow* view = window();
    if (!view)
        return;
    // Without a recipient, only OK is touched: the page, texts and title stay as they were.
    if (!m_recipient) {
        view->buttonOK->setEnabled(false);
        return;
    }
    switch (state()) {
    case CONTACT_PAGE:
        view->mainStackedWidget->setCurrentWidget(view->pageContacts);
        // OK on the first page follows the base rule for the current selection count.
        view->buttonOK->setEnabled(enableOkButton(int(getBaseContactSelectedList().size())));
        view->buttonOK->setText(QCoreApplication::translate("ContactSelectionWindowClass", "Next"));
        view->buttonCancel->setText(QCoreApplication::translate("ContactSelectionWindowClass", "Cancel"));
        view->setWindowTitle(
            QCoreApplication::translate("ContactSelectionWindowClass", "Send contacts to: %1").arg(m_recipient->getName()));
        break;
    case SECOND_PAGE:
        if (m_page)
            view->mainStackedWidget->setCurrentWidget(m_page);
        // OK is enabled on the second page even with no text; an empty message is sent as an empty
        // string.
        view->buttonOK->setEnabled(true);
        view->buttonOK->setText(QCoreApplication::translate("ContactSelectionWindowClass", "Send contacts"));
        view->buttonCancel->setText(QCoreApplication::translate("ContactSelectionWindowClass", "Back"));
        view->setWindowTitle(QCoreApplication::translate("ContactSelectionWindowClass", "Send contacts (2/2)"));
        break;
    default:
        LOG_ENTRY(ERROR) << "ContactSelectionWindowController:: update interface invalid state "
                         << QString::number(int(state()));
        break;
    }
}

void SendContactsSelectionController::on_buttonOKClicked()
{
    const QString reason = QStringLiteral("SendContactsSelectionController: okClicked");
    switch (state()) {
    case CONTACT_PAGE:
        setState(SECOND_PAGE, reason);
        updateInterface();
        break;
    case SECOND_PAGE: {
        const ContactList selected = getBaseContactSelectedList();
        if (selected.isEmpty() || !m_recipient) {
            // Every chosen contact went away meanwhile: back to the choice.
            LOG_ENTRY(ERROR) << "SendContactsSelectionController:: nothing to send";
            setState(CONTACT_PAGE, reason);
            updateInterface();
            break;
        }
        // SENDING and CLOSING bracket the sendContacts call, and the window closes right after it
        // returns.
        setState(SENDING, reason);
        contact_manager::ContactManager::getInstance()->sendContacts(
            m_recipient->getJabberId(), selected, m_pageController ? m_pageController->getMessage() : QString());
        setState(CLOSING, reason);
        closeWindow();
        break;
    }
    default:
        LOG_ENTRY(ERROR) << "SendContactsSelectionController:: ok button clicked invalid state "
                         << QString::number(int(state()));
        break;
    }
}

void SendContactsSelectionController::on_buttonCancelClicked()
{
    const QString reason = QStringLiteral("SendContactsSelectionController: cancelClicked");
    switch (state()) {
    case CONTACT_PAGE:
        setState(CLOSING, reason);
        closeWindow();
        break;
    // Cancel on the second page acts as Back: the selection is kept and the first page shows
    // again.
    case SECOND_PAGE:
        setState(CONTACT_PAGE, reason);
        updateInterface();
        break;
    default:
        LOG_ENTRY(ERROR) << "SendContactsSelectionController:: cancel button clicked invalid state "
                         << QString::number(int(state()));
        break;
    }
}

} // namespace desktop_ui
