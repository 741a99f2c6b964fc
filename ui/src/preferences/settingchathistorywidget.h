// The Chats page of the preferences window: whether chat messages are kept,
// how many a new chat shows, and clearing the whole history.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace desktop_ui {

class Ui_SettingChatHistoryWidgetClass
{
public:
    QFrame* frmCentral = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* lblChatHistory = nullptr;
    QCheckBox* chkSaveMessages = nullptr;
    QCheckBox* chkSeparatedWindow = nullptr;
    QLabel* lblTitle = nullptr;
    QComboBox* cmbMessagesCount = nullptr;
    QLabel* lblExplain = nullptr;
    QPushButton* btnDeleteHistory = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

class SettingChatHistoryWidget : public QWidget, public Ui_SettingChatHistoryWidgetClass
{
    Q_OBJECT
public:
    explicit SettingChatHistoryWidget(QWidget* parent);
};

} // namespace desktop_ui
