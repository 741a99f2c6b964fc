#include "ui/chat/chatdialogmessagewidgetcontroller.h"

#include "chatsessions/chatsessionbase.h"
#include "logging/logmanager.h"

namespace desktop_ui {

ChatDialogMessageWidgetController::ChatDialogMessageWidgetController(
    std::shared_ptr<chatsessions::ChatSessionBase> session, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
{
    LOG_ENTRY(MEMORY) << "ChatDialogMessageWidgetController()";
}

ChatDialogMessageWidgetController::~ChatDialogMessageWidgetController()
{
    LOG_ENTRY(MEMORY) << "~ChatDialogMessageWidgetController()";
}

bool ChatDialogMessageWidgetController::isSimpleChatSession() const
{
    return m_session && m_session->isSimpleChatsession();
}

} // namespace desktop_ui
