// The context menu of the display-picture window (a contact's large
// picture): copies the picture to the clipboard.
#pragma once

#include "ui/toolkit/safemessagebox.h"

#include <memory>

namespace shared {
class ContactBase;
}

namespace desktop_ui {

class BigAvatarActionMenu : public SafeMenu
{
    Q_OBJECT
public:
    BigAvatarActionMenu(QWidget* parent, std::shared_ptr<shared::ContactBase> contact);
    ~BigAvatarActionMenu() override;

protected Q_SLOTS:
    // The large picture, or the normal avatar when the large one is the
    // built-in default picture.
    void onCopyTriggered();

private:
    std::shared_ptr<shared::ContactBase> m_contact;
};

} // namespace desktop_ui
