// The hover card's view: a header with the Chat, Call and More buttons above
// two pages, the contact card panel for a roster contact and, for a
// phone-book entry, its picture, its name and one row per number. Its
// controller (contactpopoutwidgetcontroller.h) fills and places the parts.
#pragma once

#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace desktop_ui {
class ClickableLabel;
class ContactStatusInformationWidget;
}

class Ui_ContactPopoutWidget
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* framePopout = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QWidget* wdgHeader = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QWidget* wdgSpacerLeft = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QPushButton* btnMore = nullptr;
    QSpacerItem* horizontalSpacerLeft = nullptr;
    QWidget* wdgButtons = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QWidget* wdgLeftButtonHolder = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QPushButton* btnChat = nullptr;
    QWidget* wdgRightButtonHolder = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QPushButton* btnCall = nullptr;
    QSpacerItem* horizontalSpacerRight = nullptr;
    QWidget* wdgSpacerRight = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QStackedWidget* stackPage = nullptr;
    QWidget* pageContact = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QFrame* wdgContent = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    desktop_ui::ContactStatusInformationWidget* contactStatus = nullptr;
    QWidget* pagePhone = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QFrame* framePhoneAvatar = nullptr;
    QGridLayout* gridLayout = nullptr;
    desktop_ui::ClickableLabel* lblPhoneAvatar = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* lblPhoneEntryName = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QFrame* frmPhones = nullptr;

    void setupUi(QWidget* ContactPopoutWidget);
    void retranslateUi(QWidget* ContactPopoutWidget);
};

namespace desktop_ui {

class ContactPopoutWidget : public QWidget, public Ui_ContactPopoutWidget
{
    Q_OBJECT
public:
    explicit ContactPopoutWidget(QWidget* parent = nullptr);
    ~ContactPopoutWidget() override;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace desktop_ui
