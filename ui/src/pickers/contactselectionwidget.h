// The two-list contact picker's view: every offered contact on the left,
// the chosen ones on the right, "Add >>" and "<< Remove" beneath them. It
// holds only the form; ContactSelectionWidgetController drives it.
#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace desktop_ui {

class ContactSelectionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ContactSelectionWidget(QWidget* parent);
    ~ContactSelectionWidget() override;

    QLabel* lblAvailableContacts = nullptr;
    QListWidget* listAvailableContacts = nullptr;
    QPushButton* buttonAddContact = nullptr;
    QLabel* lblSelectedContacts = nullptr;
    QListWidget* listSelectedContacts = nullptr;
    QPushButton* buttonRemoveContact = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
};

} // namespace desktop_ui
