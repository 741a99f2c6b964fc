// The window every contact-selection wizard runs in: pages in a stacked
// widget (the first holds the contact picker) above a footer with Cancel and
// OK. It deletes itself when it closes.
#pragma once

#include <QWidget>

class QFrame;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace desktop_ui {

class ContactSelectionWidget;

class ContactSelectionWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ContactSelectionWindow(QWidget* parent);
    ~ContactSelectionWindow() override;

    QVBoxLayout* verticalLayout = nullptr;
    QStackedWidget* mainStackedWidget = nullptr;
    QWidget* pageContacts = nullptr;
    ContactSelectionWidget* contactSelection = nullptr;
    QFrame* footerFrame = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonOK = nullptr;
};

} // namespace desktop_ui
