// The "Add Participant" drop-down of a chat window: the user's roster
// contacts who have the capabilities the chat needs, each with its presence
// circle, less the chat's participants and the user. Picking one reports the
// contact's address.
#pragma once

#include "shared_holders/jabberuser.h"
#include "ui/toolkit/safemessagebox.h"

#include <QList>
#include <QString>

class QAction;

namespace desktop_ui {

class ContactListActionMenu : public SafeMenu
{
    Q_OBJECT
public:
    ContactListActionMenu(QWidget* parent, shared::JabberUser::JabberUserCapabilities capabilities);
    ~ContactListActionMenu() override;

    // Rebuilds the entries; excluded holds bare addresses left out.
    void generateContents(QList<QString> excluded);

Q_SIGNALS:
    void onContactSelected(QString jid);

public Q_SLOTS:
    void onActionTriggered(QAction* action);

private:
    shared::JabberUser::JabberUserCapabilities m_capabilities;
};

} // namespace desktop_ui
