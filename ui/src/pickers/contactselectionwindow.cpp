/*
 * Builds the window the contact-selection wizards run in. It is a top-level widget with a stacked
 * page area over a fixed-height footer holding Cancel and a default "Next >" button. The first and
 * only page hosts a ContactSelectionWidget. Its parts are public members, so controllers reach the
 * buttons and the stacked widget directly and can add further pages. The window deletes itself
 * when closed, and the destructor undoes the taskbar setting made at the end of the constructor.
 */
#include "ui/pickers/contactselectionwindow.h"

#include "ui/linux/platform.h"
#include "ui/pickers/contactselectionwidget.h"

#include "logging/logmanager.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace desktop_ui {

ContactSelectionWindow::ContactSelectionWindow(QWidget* parent)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "ContactSelectionWindow";
    // Adding Qt::Window makes this a separate top-level window even when it has a parent; the
    // parent then only ties its lifetime to this one.
    setWindowFlags(windowFlags() | Qt::Window);
    // With this flag, close() destroys the window and all its children, including a controller
    // that parented itself to the window, so nothing may keep a raw pointer to it past close.
    setAttribute(Qt::WA_DeleteOnClose);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ContactSelectionWindowClass"));
    // The size and the minimum size are the same, so the window opens at its smallest allowed
    // size.
    resize(470, 430);
    setMinimumSize(470, 430);
    setWindowIcon(QIcon(QStringLiteral(":/presence/velmorachat.png")));
    setStyleSheet(QString());
    setWindowTitle(QCoreApplication::translate("ContactSelectionWindowClass", "Select Contact"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    // Only the bottom margin is non-zero, leaving 10 pixels between the footer and the window
    // edge.
    verticalLayout->setContentsMargins(0, 0, 0, 10);

    mainStackedWidget = new QStackedWidget(this);
    mainStackedWidget->setObjectName(QStringLiteral("mainStackedWidget"));
    // The page is created without a parent; addWidget below reparents it into the stacked widget,
    // which then owns it.
    pageContacts = new QWidget();
    pageContacts->setObjectName(QStringLiteral("pageContacts"));
    auto* grid = new QGridLayout(pageContacts);
    grid->setObjectName(QStringLiteral("gridLayout_3"));
    grid->setSpacing(6);
    // Must follow setSpacing, which sets both directions; this resets only the horizontal gap to 0
    // and keeps the vertical gap at 6.
    grid->setHorizontalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    contactSelection = new ContactSelectionWidget(pageContacts);
    contactSelection->setObjectName(QStringLiteral("contactSelection"));
    grid->addWidget(contactSelection, 0, 0);
    mainStackedWidget->addWidget(pageContacts);
    // Index 0 is pageContacts; controllers later switch pages by widget, not by index.
    mainStackedWidget->setCurrentIndex(0);
    verticalLayout->addWidget(mainStackedWidget);

    footerFrame = new QFrame(this);
    footerFrame->setObjectName(QStringLiteral("footerFrame"));
    footerFrame->setFixedHeight(36);
    footerFrame->setFrameShape(QFrame::StyledPanel);
    // A dynamic property that style-sheet selectors can match, while the empty local sheet leaves
    // styling to any inherited sheet.
    footerFrame->setProperty("border", QStringLiteral("light"));
    footerFrame->setStyleSheet(QString());
    auto* footer = new QHBoxLayout(footerFrame);
    footer->setObjectName(QStringLiteral("horizontalLayout"));
    footer->setSpacing(6);
    footer->setContentsMargins(20, 2, 22, 0);
    // The expanding spacer pushes both buttons to the right edge; 404 by 20 is only its size hint.
    footer->addItem(new QSpacerItem(404, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonCancel = new QPushButton(footerFrame);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setMinimumWidth(81);
    buttonCancel->setCursor(Qt::PointingHandCursor);
    buttonCancel->setText(QCoreApplication::translate("ContactSelectionWindowClass", "Cancel"));
    footer->addWidget(buttonCancel);
    buttonOK = new QPushButton(footerFrame);
    buttonOK->setObjectName(QStringLiteral("buttonOK"));
    buttonOK->setCursor(Qt::PointingHandCursor);
    buttonOK->setAutoDefault(true);
    // As the default button, OK is the one pressed when Return is hit in the window.
    buttonOK->setDefault(true);
    // The wizards replace this label with their own through setTexts.
    buttonOK->setText(QCoreApplication::translate("ContactSelectionWindowClass", "Next >"));
    footer->addWidget(buttonOK);
    verticalLayout->addWidget(footerFrame);

    // The platform calls come last so that every child already exists when the window is handed
    // over.
    auto* platform = Platform::getInstance();
    platform->setWindowShortcuts(this);
    platform->resetWindowIcon(this);
    platform->setDisableInTaskBar(this);
    platform->activateEscKey(this);
}

ContactSelectionWindow::~ContactSelectionWindow()
{
    LOG_ENTRY(MEMORY) << "~ContactSelectionWindow()";
    // Pairs with setDisableInTaskBar in the constructor.
    Platform::getInstance()->cleanUpDisableInTaskBar(this);
}

} // namespace desktop_ui
