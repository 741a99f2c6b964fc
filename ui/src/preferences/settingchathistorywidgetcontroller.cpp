/*
 * Connects the Chats page to ChatSessionManager's singleton. The constructor first fills the page
 * from the manager and then connects the widgets' signals to the slots. Those slots write back
 * only while m_applyAtOnce is set. For a page built without that flag, saveChatHistoryPage forces
 * the flag on for one pass through the three setting slots. Clearing the history goes through a
 * modal question and runs only after the Clear button.
 */
#include "ui/preferences/settingchathistorywidgetcontroller.h"

#include "chatsessions/chatsessionmanager.h"
#include "logging/logmanager.h"
#include "ui/preferences/settingchathistorywidget.h"
#include "ui/toolkit/safemessagebox.h"

#include <QCoreApplication>
#include <QPushButton>

namespace desktop_ui {

namespace {

// Choices for the messages-count box, stored as each item's data. A 0 is shown as "No messages"
// and every other value as "Last N messages".
const int messageCounts[] = {0, 10, 25, 50, 100, 200};
// Index into messageCounts used when the stored page size matches none of the choices: index 2
// selects 25 messages.
constexpr int defaultCountIndex = 2;

} // namespace

SettingChatHistoryWidgetController::SettingChatHistoryWidgetController(SettingChatHistoryWidget* view,
                                                                       bool applyAtOnce)
    : m_view(view)
    , m_applyAtOnce(applyAtOnce)
{
    LOG_ENTRY(MEMORY) << "SettingChatHistoryWidgetController";
    // Without a view nothing is parented, filled or connected. The slots still check m_view, which
    // as a QPointer also turns null once the page is deleted.
    if (!view)
        return;
    // As the page's child, the controller is deleted together with the page.
    setParent(view);
    // The page is filled before connectSignals so that no slot writes anything back. This covers
    // setChecked and the first addItem, which moves the current index from -1 to 0.
    initializeChatHistoryPage();
    connectSignals();
}

SettingChatHistoryWidgetController::~SettingChatHistoryWidgetController()
{
    LOG_ENTRY(MEMORY) << "~SettingChatHistoryWidgetController";
}

void SettingChatHistoryWidgetController::initializeChatHistoryPage()
{
    auto* chats = chatsessions::ChatSessionManager::getInstance();
    m_view->chkSeparatedWindow->hide();
    // The box stays hidden but still carries the setting: checked means chats do not open in the
    // tabbed window, and saving writes the inverse back.
    m_view->chkSeparatedWindow->setChecked(!chats->isOpenChatInTabbedWindow());
    m_view->chkSaveMessages->setChecked(chats->isEnableChatHistory());
    const QString last = QCoreApplication::translate("SettingChatHistoryWidget", "Last %1 messages");
    for (const int count : messageCounts) {
        const QString text = count == 0 ? QCoreApplication::translate("SettingChatHistoryWidget", "No messages")
                                        : last.arg(count);
        m_view->cmbMessagesCount->addItem(text, count);
    }
    // findData gives -1 for a size that is not in the list, for example a stored 30. That case
    // falls back to index 2, which is 25 messages.
    const int stored = m_view->cmbMessagesCount->findData(chats->getChatHistoryPageSize());
    m_view->cmbMessagesCount->setCurrentIndex(stored >= 0 ? stored : defaultCountIndex);
}

void SettingChatHistoryWidgetController::connectSignals()
{
    connect(m_view->chkSeparatedWindow, &QCheckBox::stateChanged, this,
            &SettingChatHistoryWidgetController::onOpenSeparatedChatChanged);
    connect(m_view->cmbMessagesCount, &QComboBox::currentIndexChanged, this,
            &SettingChatHistoryWidgetController::onMessagesCountChanged);
    connect(m_view->chkSaveMessages, &QCheckBox::stateChanged, this,
            &SettingChatHistoryWidgetController::onSaveMessages);
    connect(m_view->btnDeleteHistory, &QPushButton::clicked, this,
            &SettingChatHistoryWidgetController::onDeleteHistory);
}

void SettingChatHistoryWidgetController::saveChatHistoryPage()
{
    const bool applyAtOnce = m_applyAtOnce;
    // Each slot writes only while the flag is set, so it is forced on for the three calls and then
    // restored. The int arguments are ignored by every slot.
    m_applyAtOnce = true;
    onMessagesCountChanged(0);
    onSaveMessages(0);
    onOpenSeparatedChatChanged(0);
    m_applyAtOnce = applyAtOnce;
}

void SettingChatHistoryWidgetController::onOpenSeparatedChatChanged(int)
{
    if (m_applyAtOnce && m_view)
        chatsessions::ChatSessionManager::getInstance()->setOpenChatInTabbedWindow(
            !m_view->chkSeparatedWindow->isChecked());
}

// Writes the selected item's data, which is the count from messageCounts and not the index the
// signal passes in.
void SettingChatHistoryWidgetController::onMessagesCountChanged(int)
{
    if (m_applyAtOnce && m_view)
        chatsessions::ChatSessionManager::getInstance()->setChatHistoryPageSize(
            m_view->cmbMessagesCount->currentData().toInt());
}

void SettingChatHistoryWidgetController::onSaveMessages(int)
{
    if (m_applyAtOnce && m_view)
        chatsessions::ChatSessionManager::getInstance()->setEnableChatHistory(m_view->chkSaveMessages->isChecked());
}

void SettingChatHistoryWidgetController::onDeleteHistory()
{
    if (!m_view)
        return;
    // exec below runs a nested event loop during which the page can be deleted; the QPointer turns
    // null if that happens.
    QPointer<SettingChatHistoryWidget> page = m_view;
    const auto text = [](const char* source) {
        return QCoreApplication::translate("SettingChatHistoryWidget", source);
    };
    SafeMessageBox box(page, QMessageBox::NoIcon, text("Delete history"),
                       text("Your chat history for all contacts will be permanently cleared."), QMessageBox::NoButton,
                       Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QPointer<QPushButton> clear =
        box.addButton(QCoreApplication::translate("DialogButtonMessage", "Clear"), QMessageBox::AcceptRole);
    QPushButton* cancel =
        box.addButton(QCoreApplication::translate("DialogButtonMessage", "Cancel"), QMessageBox::RejectRole);
    // Cancel is the default button, so pressing Enter keeps the history.
    box.setDefaultButton(cancel);
    box.setWindowIcon();
    box.exec();
    // Only the button "Clear" clears: a box the session end rejected, or
    // closed without a button, answers no button at all.
    if (!page || !clear || box.clickedButton() != clear)
        return;
    chatsessions::ChatSessionManager::getInstance()->clearChatHistory();
}

} // namespace desktop_ui
