/*
 * Only logs when the attention-flag holder shared by chat window controllers is created and
 * destroyed.
 */
#include "ui/chat/needingattentiondialogcontroller.h"

#include "logging/logmanager.h"

namespace desktop_ui {

NeedingAttentionDialogController::NeedingAttentionDialogController()
{
    LOG_ENTRY(MEMORY) << "NeedingAttentionDialogController";
}

NeedingAttentionDialogController::~NeedingAttentionDialogController()
{
    LOG_ENTRY(MEMORY) << "~NeedingAttentionDialogController";
}

} // namespace desktop_ui
