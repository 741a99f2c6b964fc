// The window that creates a contact-list group or renames one and changes
// its members: the name editor above the contact picker, Cancel and OK
// beneath. It deletes itself when it closes.
#pragma once

#include <QWidget>

class QFrame;
class QPushButton;

namespace desktop_ui {

class ContactSelectionWidget;
class GroupNameEditorWidget;

class GroupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GroupWindow(QWidget* parent);
    ~GroupWindow() override;

    GroupNameEditorWidget* groupNameEdit = nullptr;
    QFrame* line = nullptr;
    ContactSelectionWidget* contactSelection = nullptr;
    QFrame* footerFrame = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonOK = nullptr;
};

} // namespace desktop_ui
