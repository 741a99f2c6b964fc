/*
 * A one-entry context menu that puts a contact's picture on the clipboard. The constructor adds
 * the translated entry and wires it to the copy slot. The slot picks the large picture, or falls
 * back to the normal avatar, decodes its bytes into a pixmap and hands it to the clipboard. It
 * logs and stops when there is no picture or the bytes cannot be decoded.
 */
#include "ui/contactlist/bigavataractionmenu.h"

#include "logging/logmanager.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QPixmap>

namespace desktop_ui {

BigAvatarActionMenu::BigAvatarActionMenu(QWidget* parent, std::shared_ptr<shared::ContactBase> contact)
    : SafeMenu(parent)
    , m_contact(std::move(contact))
{
    // Logged together with the destructor's entry, so menu creation and destruction can be paired
    // in the memory log.
    LOG_ENTRY(MEMORY) << "BigAvatarActionMenu()";
    setObjectName(QStringLiteral("BigAvatarActionMenu"));
    // The action is a child of the menu, so the menu deletes it.
    auto* copy = new QAction(QCoreApplication::translate("BigAvatarWindowClass", "Copy to clipboard"), this);
    connect(copy, &QAction::triggered, this, &BigAvatarActionMenu::onCopyTriggered);
    addAction(copy);
}

BigAvatarActionMenu::~BigAvatarActionMenu()
{
    LOG_ENTRY(MEMORY) << "~BigAvatarActionMenu()";
}

void BigAvatarActionMenu::onCopyTriggered()
{
    if (!m_contact)
        return;
    // The large picture is tried first; the fallback below replaces it only when it is missing or
    // the default one.
    shared::ContactBase::AvatarPtr picture = m_contact->getBigAvatar();
    // No large picture known at all counts as the default one.
    if (!picture || picture->isDefaultAvatar())
        picture = m_contact->getAvatar();
    // Reached when the normal avatar is missing too.
    if (!picture) {
        LOG_ENTRY(WARNING) << "onCopyTriggered" << ": the contact has no picture";
        return;
    }
    QPixmap pixmap;
    if (!pixmap.loadFromData(picture->getData())) {
        LOG_ENTRY(WARNING) << "onCopyTriggered" << ": the picture could not be read";
        return;
    }
    // QClipboard::Clipboard is the global clipboard, not the X11 selection.
    QApplication::clipboard()->setPixmap(pixmap, QClipboard::Clipboard);
}

} // namespace desktop_ui
