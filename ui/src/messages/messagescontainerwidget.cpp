#include "ui/messages/messagescontainerwidget.h"

#include "ui/toolkit/searchfieldwrapper.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

template <typename Layout>
Layout* tightLayout(Layout* layout, const char* name)
{
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

} // namespace

void Ui_MessagesContainerWidget::setupUi(QWidget* pane)
{
    if (pane->objectName().isEmpty())
        pane->setObjectName(QStringLiteral("MessagesContainerWidget"));
    pane->resize(338, 428);
    verticalLayout = tightLayout(new QVBoxLayout(pane), "verticalLayout");

    messagesHeader = new QFrame(pane);
    messagesHeader->setObjectName(QStringLiteral("messagesHeader"));
    gridLayout_2 = tightLayout(new QGridLayout(messagesHeader), "gridLayout_2");
    searchField = new desktop_ui::SearchFieldWrapper(messagesHeader);
    searchField->setObjectName(QStringLiteral("searchField"));
    searchField->setMinimumSize(0, 0);
    gridLayout_2->addWidget(searchField, 0, 0);
    verticalLayout->addWidget(messagesHeader);

    filterContainer = new QFrame(pane);
    filterContainer->setObjectName(QStringLiteral("filterContainer"));
    horizontalLayout = tightLayout(new QHBoxLayout(filterContainer), "horizontalLayout");
    btnSelectFilter = new QPushButton(filterContainer);
    btnSelectFilter->setObjectName(QStringLiteral("btnSelectFilter"));
    btnSelectFilter->setFlat(true);
    btnSelectFilter->setMinimumHeight(20);
    btnSelectFilter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    horizontalLayout->addWidget(btnSelectFilter);
    horizontalSpacer = new QSpacerItem(10, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    lblProgress = new QLabel(filterContainer);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setFixedSize(16, 16);
    horizontalLayout->addWidget(lblProgress);
    verticalLayout->addWidget(filterContainer);

    frameTable = new QFrame(pane);
    frameTable->setObjectName(QStringLiteral("frameTable"));
    frameTable->setFrameShape(QFrame::StyledPanel);
    frameTable->setFrameShadow(QFrame::Raised);
    frameTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    gridLayout_3 = tightLayout(new QGridLayout(frameTable), "gridLayout_3");
    stkMessages = new QStackedWidget(frameTable);
    stkMessages->setObjectName(QStringLiteral("stkMessages"));

    pageMessages = new QWidget();
    pageMessages->setObjectName(QStringLiteral("pageMessages"));
    verticalLayout_2 = tightLayout(new QVBoxLayout(pageMessages), "verticalLayout_2");
    tableMessages = new QListView(pageMessages);
    tableMessages->setObjectName(QStringLiteral("tableMessages"));
    tableMessages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tableMessages->setContextMenuPolicy(Qt::CustomContextMenu);
    tableMessages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tableMessages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableMessages->setAlternatingRowColors(true);
    tableMessages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableMessages->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableMessages->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableMessages->setResizeMode(QListView::Adjust);
    verticalLayout_2->addWidget(tableMessages);
    stkMessages->addWidget(pageMessages);

    pageNoMessages = new QWidget();
    pageNoMessages->setObjectName(QStringLiteral("pageNoMessages"));
    verticalLayout_4 = tightLayout(new QHBoxLayout(pageNoMessages), "verticalLayout_4");
    verticalLayout_3 = tightLayout(new QVBoxLayout(), "verticalLayout_3");
    widget = new QWidget(pageNoMessages);
    widget->setObjectName(QStringLiteral("widget"));
    QSizePolicy upper(QSizePolicy::Preferred, QSizePolicy::Expanding);
    upper.setVerticalStretch(40);
    widget->setSizePolicy(upper);
    verticalLayout_3->addWidget(widget);
    lblImgNoMessages = new QLabel(pageNoMessages);
    lblImgNoMessages->setObjectName(QStringLiteral("lblImgNoMessages"));
    lblImgNoMessages->setAlignment(Qt::AlignCenter);
    verticalLayout_3->addWidget(lblImgNoMessages);
    lblNoMessages = new QLabel(pageNoMessages);
    lblNoMessages->setObjectName(QStringLiteral("lblNoMessages"));
    lblNoMessages->setAlignment(Qt::AlignCenter);
    verticalLayout_3->addWidget(lblNoMessages);
    lblNoMessagesText = new QLabel(pageNoMessages);
    lblNoMessagesText->setObjectName(QStringLiteral("lblNoMessagesText"));
    lblNoMessagesText->setAlignment(Qt::AlignCenter);
    lblNoMessagesText->setWordWrap(true);
    verticalLayout_3->addWidget(lblNoMessagesText);
    widget_2 = new QWidget(pageNoMessages);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    QSizePolicy lower(QSizePolicy::Preferred, QSizePolicy::Expanding);
    lower.setVerticalStretch(60);
    widget_2->setSizePolicy(lower);
    verticalLayout_3->addWidget(widget_2);
    verticalLayout_4->addLayout(verticalLayout_3);
    stkMessages->addWidget(pageNoMessages);

    gridLayout_3->addWidget(stkMessages, 0, 0);
    verticalLayout->addWidget(frameTable);

    retranslateUi(pane);
    lblNoMessagesText->setText(
        QCoreApplication::translate("MessagesContainerWidget", "There are no messages in your inbox."));
    stkMessages->setCurrentIndex(1);
}

void Ui_MessagesContainerWidget::retranslateUi(QWidget* pane)
{
    pane->setWindowTitle(QString());
    btnSelectFilter->setText(QCoreApplication::translate("MessagesContainerWidget", "INBOX"));
    lblProgress->setText(QString());
    lblNoMessages->setText(QCoreApplication::translate("MessagesContainerWidget", "No Messages"));
}

namespace desktop_ui {

MessagesContainerWidget::MessagesContainerWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    tableMessages->viewport()->setAttribute(Qt::WA_Hover, true);
    tableMessages->setAttribute(Qt::WA_MacShowFocusRect, false);
}

MessagesContainerWidget::~MessagesContainerWidget()
{
    Q_EMIT notifyDestroying();
}

void MessagesContainerWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
}

} // namespace desktop_ui
