/*
 * Builds the accounts list's fixed-width frame and the widget that carries it: a bordered scroll
 * area whose inner vertical layout receives the community rows, above a one-line centered label.
 * CommunitiesWidget inherits the Ui class and runs setupUi on itself in its constructor, so every
 * member pointer is set before any controller can use it. The widgets are Qt children of the
 * widget and are owned through it.
 */
#include "ui/accounts/communitieswidget.h"

#include "logging/logmanager.h"

namespace Ui {

void CommunitiesWidgetClass::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("CommunitiesWidgetClass"));
    widget->resize(600, 475);
    // Equal minimum and maximum pin the width at 600, so rows are always laid out against the same
    // width; only the height can change.
    widget->setMinimumWidth(600);
    widget->setMaximumWidth(600);
    widget->setWindowTitle(QString());
    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(widget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scrollArea->setMinimumHeight(340);
    scrollArea->setFrameShape(QFrame::Box);
    scrollArea->setFrameShadow(QFrame::Sunken);
    scrollArea->setLineWidth(1);
    // No scroll bar is shown, even when the rows are taller than the 340-pixel minimum height.
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    scrollAreaWidgetContents->setMinimumHeight(45);
    verticalLayout_2 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    // The contents widget was made without a parent; setWidget hands it to the scroll area, which
    // then owns it.
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);
    labelAccountsOnline = new QLabel(widget);
    labelAccountsOnline->setObjectName(QStringLiteral("labelAccountsOnline"));
    labelAccountsOnline->setFixedHeight(16);
    labelAccountsOnline->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(labelAccountsOnline);
}

} // namespace Ui

namespace desktop_ui {

CommunitiesWidget::CommunitiesWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    LOG_ENTRY(MEMORY) << "CommunitiesWidget";
}

CommunitiesWidget::~CommunitiesWidget()
{
    LOG_ENTRY(MEMORY) << "~CommunitiesWidget";
}

} // namespace desktop_ui
