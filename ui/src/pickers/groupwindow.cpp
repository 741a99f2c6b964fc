/*
 * Builds a group window that stacks, top to bottom, a group-name editor, a separator line, a
 * contact picker, and a footer with Cancel and a default OK. Unlike ContactSelectionWindow it has
 * no page stack, and its outer layout is a local, not a member. Like that window, it is a
 * top-level window that deletes itself on close and clears its taskbar setting in the destructor.
 */
#include "ui/pickers/groupwindow.h"

#include "ui/linux/platform.h"
#include "ui/pickers/contactselectionwidget.h"
#include "ui/pickers/groupnameeditorwidget.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

namespace desktop_ui {

GroupWindow::GroupWindow(QWidget* parent)
    : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::Window);
    // Closing destroys the window together with the editor, the picker and any objects parented to
    // them.
    setAttribute(Qt::WA_DeleteOnClose);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("GroupWindowClass"));
    resize(470, 430);
    setMinimumSize(470, 430);
    setWindowIcon(QIcon(QStringLiteral(":/presence/velmorachat.png")));
    setWindowTitle(QCoreApplication::translate("GroupWindowClass", "Select Contact"));

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);

    groupNameEdit = new GroupNameEditorWidget(this);
    groupNameEdit->setObjectName(QStringLiteral("groupNameEdit"));
    // The height cap keeps the editor from taking space the picker needs when the window grows.
    groupNameEdit->setMaximumHeight(58);
    // The focus policy is per widget, so the line edit inside the editor can still take focus.
    groupNameEdit->setFocusPolicy(Qt::NoFocus);
    verticalLayout->addWidget(groupNameEdit);

    line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);

    contactSelection = new ContactSelectionWidget(this);
    contactSelection->setObjectName(QStringLiteral("contactSelection"));
    verticalLayout->addWidget(contactSelection);

    footerFrame = new QFrame(this);
    footerFrame->setObjectName(QStringLiteral("footerFrame"));
    footerFrame->setFrameShape(QFrame::StyledPanel);
    footerFrame->setFixedHeight(36);
    footerFrame->setProperty("border", QStringLiteral("light"));
    footerFrame->setStyleSheet(QString());
    auto* footer = new QHBoxLayout(footerFrame);
    footer->setObjectName(QStringLiteral("horizontalLayout"));
    footer->setSpacing(6);
    // The left margin is 0 and the right follows the style's layout metric, unlike the fixed
    // margins of the contact window's footer.
    footer->setContentsMargins(0, 2, style()->pixelMetric(QStyle::PM_LayoutRightMargin), 0);
    footer->addItem(new QSpacerItem(404, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonCancel = new QPushButton(footerFrame);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setCursor(Qt::PointingHandCursor);
    buttonCancel->setText(QCoreApplication::translate("GroupWindowClass", "Cancel"));
    footer->addWidget(buttonCancel);
    buttonOK = new QPushButton(footerFrame);
    buttonOK->setObjectName(QStringLiteral("buttonOK"));
    buttonOK->setCursor(Qt::PointingHandCursor);
    buttonOK->setAutoDefault(true);
    // As the default button, OK is the one pressed when Return is hit in the window.
    buttonOK->setDefault(true);
    buttonOK->setText(QCoreApplication::translate("GroupWindowClass", "OK"));
    footer->addWidget(buttonOK);
    verticalLayout->addWidget(footerFrame);

    auto* platform = Platform::getInstance();
    platform->setWindowShortcuts(this);
    platform->resetWindowIcon(this);
    platform->setDisableInTaskBar(this);
    platform->activateEscKey(this);
}

GroupWindow::~GroupWindow()
{
    // Pairs with setDisableInTaskBar in the constructor.
    Platform::getInstance()->cleanUpDisableInTaskBar(this);
}

} // namespace desktop_ui
