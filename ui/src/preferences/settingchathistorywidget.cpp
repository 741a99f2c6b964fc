/*
 * Builds the Chat History preferences page in code. setupUi creates the widgets as members of
 * Ui_SettingChatHistoryWidgetClass and places them in a grid inside a frame of fixed height, and
 * retranslateUi then sets their texts. SettingChatHistoryWidget calls setupUi on itself in its
 * constructor.
 */
#include "ui/preferences/settingchathistorywidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace desktop_ui {

void Ui_SettingChatHistoryWidgetClass::setupUi(QWidget* page)
{
    // An object name that is already set is kept; the default is given only to an unnamed page.
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("SettingChatHistoryWidgetClass"));
    page->resize(694, 140);
    // Equal minimum and maximum heights fix the page at 140 pixels; the width of 694 is just the
    // starting size.
    page->setMinimumHeight(140);
    page->setMaximumHeight(140);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    frmCentral = new QFrame(page);
    frmCentral->setObjectName(QStringLiteral("frmCentral"));
    frmCentral->setFrameShape(QFrame::NoFrame);
    frmCentral->setFrameShadow(QFrame::Plain);
    outer->addWidget(frmCentral);
    // Column 0 holds the label, column 1 the options, and column 2 takes the spare width through
    // its stretch, so the options stay on the left.
    gridLayout = new QGridLayout(frmCentral);
    gridLayout->setHorizontalSpacing(10);
    gridLayout->setVerticalSpacing(6);

    lblChatHistory = new QLabel(frmCentral);
    lblChatHistory->setObjectName(QStringLiteral("lblChatHistory"));
    lblChatHistory->setMinimumWidth(120);
    lblChatHistory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(lblChatHistory, 0, 0);
    chkSaveMessages = new QCheckBox(frmCentral);
    chkSaveMessages->setObjectName(QStringLiteral("chkSaveMessages"));
    gridLayout->addWidget(chkSaveMessages, 0, 1, 1, 2);
    chkSeparatedWindow = new QCheckBox(frmCentral);
    chkSeparatedWindow->setObjectName(QStringLiteral("chkSeparatedWindow"));
    // This box starts disabled, and nothing in this file enables it.
    chkSeparatedWindow->setEnabled(false);
    gridLayout->addWidget(chkSeparatedWindow, 1, 1);

    auto* lines = new QVBoxLayout();
    auto* first = new QHBoxLayout();
    // The 18-pixel left margin indents these rows under the check boxes.
    first->setContentsMargins(18, 0, 0, 0);
    lblTitle = new QLabel(frmCentral);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setMinimumHeight(39);
    first->addWidget(lblTitle);
    cmbMessagesCount = new QComboBox(frmCentral);
    cmbMessagesCount->setObjectName(QStringLiteral("cmbMessagesCount"));
    cmbMessagesCount->setMinimumWidth(150);
    first->addWidget(cmbMessagesCount);
    lblExplain = new QLabel(frmCentral);
    lblExplain->setObjectName(QStringLiteral("lblExplain"));
    first->addWidget(lblExplain);
    first->addStretch();
    lines->addLayout(first);
    auto* second = new QHBoxLayout();
    second->setContentsMargins(18, 0, 0, 0);
    btnDeleteHistory = new QPushButton(frmCentral);
    btnDeleteHistory->setObjectName(QStringLiteral("btnDeleteHistory"));
    // A 0 by 0 icon size keeps any icon from taking up space in the button.
    btnDeleteHistory->setIconSize(QSize(0, 0));
    second->addWidget(btnDeleteHistory);
    second->addStretch();
    lines->addLayout(second);
    gridLayout->addLayout(lines, 2, 1);
    gridLayout->setColumnStretch(2, 1);

    // The texts are set last, because retranslateUi uses every widget created above.
    retranslateUi(page);
}

void Ui_SettingChatHistoryWidgetClass::retranslateUi(QWidget* page)
{
    // Every text is looked up under the SettingChatHistoryWidgetClass translation context.
    const auto text = [](const char* source) {
        return QCoreApplication::translate("SettingChatHistoryWidgetClass", source);
    };
    page->setWindowTitle(QString());
    lblChatHistory->setText(text("Chat History:"));
    chkSaveMessages->setText(text("Save chat messages"));
    chkSeparatedWindow->setText(text("Open chats in separate window"));
    lblTitle->setText(text("Show:"));
    lblExplain->setText(text("in a new chat"));
    btnDeleteHistory->setText(text("Clear Chat History"));
}

SettingChatHistoryWidget::SettingChatHistoryWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
}

} // namespace desktop_ui
