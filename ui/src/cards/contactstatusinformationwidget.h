// The upper panel of the contact list's hover card: one contact's picture
// with its network mark, name, user name, presence, device and personal
// message or last-seen time.
#pragma once

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace desktop_ui {

class AvatarWidget;

class Ui_ContactStatusInformationWidget
{
public:
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QWidget* wdgAvatar_2 = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frameAvatar = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    AvatarWidget* wdgAvatar = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblShortUsername = nullptr;
    QFrame* fraLongUsername = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QLabel* lblLongUsername = nullptr;
    QFrame* fraPresence = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QLabel* lblPresenceCircle = nullptr;
    QLabel* lblPresence = nullptr;
    QLabel* lblResource = nullptr;
    QLabel* lblPersonalMessage = nullptr;

    void setupUi(QWidget* card);
    void retranslateUi(QWidget* card);
};

class ContactStatusInformationWidget : public QWidget, public Ui_ContactStatusInformationWidget
{
    Q_OBJECT
public:
    explicit ContactStatusInformationWidget(QWidget* parent);

Q_SIGNALS:
    void onSizeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace desktop_ui
