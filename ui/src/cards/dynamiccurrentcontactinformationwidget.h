// The signed-in user's strip at the top of the contact page: picture, name,
// the status button with its menu, and the personal message that the user
// edits in place.
#pragma once

#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace desktop_ui {

class AvatarWidget;

class Ui_DynamicCurrentContactInformationWidgetClass
{
public:
    QHBoxLayout* horizontalLayout_2 = nullptr;
    AvatarWidget* avatarwidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* displayNameLayout = nullptr;
    QPushButton* labelDisplayName = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnStatus = nullptr;
    QHBoxLayout* personalMessageLayout = nullptr;
    QPushButton* labelPersonalMessage = nullptr;
    QLineEdit* personalMessageLineEdit = nullptr;

    void setupUi(QWidget* header);
    void retranslateUi(QWidget* header);
};

class DynamicCurrentContactInformationWidget : public QWidget, public Ui_DynamicCurrentContactInformationWidgetClass
{
    Q_OBJECT
public:
    explicit DynamicCurrentContactInformationWidget(QWidget* parent);
    ~DynamicCurrentContactInformationWidget() override;

Q_SIGNALS:
    // Sent first thing in the destructor, while the header is still whole.
    void notifyDestroying();
};

} // namespace desktop_ui
