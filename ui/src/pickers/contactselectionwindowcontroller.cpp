/*
 * Base controller for wizards that run in a ContactSelectionWindow. The constructor parents the
 * controller to the window so both go away on close. It wires OK and Cancel to virtual slots,
 * creates the picker controller on the window's picker widget, and follows the picker's selection
 * count to enable OK. Subclasses override enableOkButton and on_buttonOKClicked. Each close path
 * first sets CLOSING through setState, which logs and emits notifyStateChanged, so onSessionEnded
 * does not close again. Destruction emits notifyControllerDeleted with the window type.
 */
#include "ui/pickers/contactselectionwindowcontroller.h"

#include "ui/linux/platform.h"
#include "ui/pickers/contactselectionwidget.h"
#include "ui/pickers/contactselectionwindow.h"

#include "logging/logmanager.h"

#include <QPushButton>
#include <QStackedWidget>

namespace desktop_ui {

ContactSelectionWindowController::ContactSelectionWindowController(ContactSelectionWindow* window, WindowType type,
                                                                   ContactList preselected)
    : m_type(type)
    , m_window(window)
    , m_preselected(preselected)
{
    LOG_ENTRY(MEMORY) << "ContactSelectionWindowController() ";
    // With no window the controller stays unparented and never gets a picker, so initialize does
    // nothing, the selection is empty, and the window helpers are no-ops.
    if (!window) {
        LOG_ENTRY(ERROR) << "ContactSelectionWindowController" << ": window is null!!!";
        return;
    }
    // The window deletes itself on close, so parenting here makes each close also destroy this
    // controller.
    setParent(window);
    // The slots are virtual, so clicks reach a subclass's override; using this as the context
    // drops the connection when the controller dies.
    connect(window->buttonOK, &QPushButton::clicked, this, [this] { on_buttonOKClicked(); });
    connect(window->buttonCancel, &QPushButton::clicked, this, [this] { on_buttonCancelClicked(); });
    // The qualified call always uses the base rule, so one preselected contact enables OK here
    // even if the picker never offers it; subclasses recompute after initialize.
    window->buttonOK->setEnabled(ContactSelectionWindowController::enableOkButton(int(preselected.size())));
    Platform::getInstance()->setWindowIcon(window, ImageGenerator::ONLINE_WINDOW_ICON);
    m_picker = new ContactSelectionWidgetController(window->contactSelection);
    connect(m_picker, &ContactSelectionWidgetController::selectedContactsChanged, this,
            [this](int count) { on_selectedContactsChanged(count); });
    // Shows the picker page whatever page was current.
    window->mainStackedWidget->setCurrentWidget(window->pageContacts);
}

ContactSelectionWindowController::~ContactSelectionWindowController()
{
    LOG_ENTRY(MEMORY) << "~ContactSelectionWindowController() ";
    // Listeners get only the window type, since the controller is being destroyed.
    Q_EMIT notifyControllerDeleted(m_type);
}

void ContactSelectionWindowController::initialize(ContactList contacts,
                                                  ContactSelectionWidgetController::PresenceList heldBack,
                                                  ContactList preselected, bool gatewayIcons,
                                                  unsigned long capabilities)
{
    if (!m_picker)
        return;
    // m_picker is null only when the constructor got no window.
    m_picker->initialize(std::move(contacts), std::move(heldBack), gatewayIcons, capabilities);
    // An empty preselection leaves the picker's selection untouched.
    if (!preselected.isEmpty())
        m_picker->selectContacts(std::move(preselected));
}

ContactSelectionWindowController::ContactList ContactSelectionWindowController::getBaseContactSelectedList() const
{
    return m_picker ? m_picker->getSelectedContacts() : ContactList();
}

void ContactSelectionWindowController::setState(SelectionState newState, QString reason)
{
    // The old state is read before the assignment so the signal can report both; there is no
    // equality check, so setting the current state still logs and emits.
    const SelectionState old = m_state;
    m_state = newState;
    LOG_ENTRY(INFO) << "UI - ContactSelectionWindowController: State change : " << QString::number(int(old))
                    << " to " << QString::number(int(newState)) << " " << reason;
    Q_EMIT notifyStateChanged(old, newState, reason);
}

bool ContactSelectionWindowController::enableOkButton(int const& count)
{
    // Base rule: any selection of one or more contacts.
    return count > 0;
}

void ContactSelectionWindowController::applyOkRule(int count)
{
    if (!m_window)
        return;
    // Focus goes to OK when it is enabled and to Cancel when it is not, so focus is never left on
    // a disabled button.
    if (enableOkButton(count)) {
        m_window->buttonOK->setEnabled(true);
        m_window->buttonOK->setFocus(Qt::OtherFocusReason);
    } else {
        m_window->buttonOK->setEnabled(false);
        m_window->buttonCancel->setFocus(Qt::OtherFocusReason);
    }
}

void ContactSelectionWindowController::on_selectedContactsChanged(int count)
{
    applyOkRule(count);
}

void ContactSelectionWindowController::closeWindow()
{
    // The QPointer is null once the window has been destroyed, which makes a late call harmless.
    if (m_window)
        m_window->close();
}

void ContactSelectionWindowController::on_buttonOKClicked()
{
    // The state is set before closing because the close deletes the window and, with it, this
    // controller.
    setState(CLOSING, QStringLiteral("ContactSelectionWindowController: okClicked"));
    closeWindow();
}

void ContactSelectionWindowController::on_buttonCancelClicked()
{
    setState(CLOSING, QStringLiteral("ContactSelectionWindowController: cancelClicked"));
    closeWindow();
}

void ContactSelectionWindowController::close()
{
    setState(CLOSING, QStringLiteral("ContactSelectionWindowController: close"));
    closeWindow();
}

void ContactSelectionWindowController::onSessionEnded(error_codes::SessionEndedCause)
{
    // Skips windows already closing, for example when the session ends after OK was clicked.
    if (m_state != CLOSING)
        close();
}

void ContactSelectionWindowController::flash()
{
    if (m_window)
        Platform::getInstance()->FocusAndFlash(m_window);
}

void ContactSelectionWindowController::insertWidget(QWidget* page)
{
    if (m_window && page)
        m_window->mainStackedWidget->addWidget(page);
}

void ContactSelectionWindowController::removeWidget(QWidget* page)
{
    if (m_window && page)
        m_window->mainStackedWidget->removeWidget(page);
}

} // namespace desktop_ui
