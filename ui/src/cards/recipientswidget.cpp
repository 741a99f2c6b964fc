/*
 * Shows one compact contact card per recipient in a wrapping flow layout. The layout sits either
 * in a plain area capped at 80 pixels or, when the cards need more height, in a scroll area beside
 * it. initToContacts builds a fresh flow on a hidden holder and then moves it into the plain area.
 * After that, every resize has checkContactsHeight measure the flow at the current width and move
 * it between the two areas. Only one flow exists at a time, and its cards are deleted with it.
 */
#include "ui/cards/recipientswidget.h"

#include "object_library/jabberid.h"
#include "ui/cards/contacttinystatus.h"
#include "ui/toolkit/flowlayout.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>

namespace desktop_ui {

namespace {
// Height cap of the plain area; a flow taller than this at the current width moves into the scroll
// area.
constexpr int kPlainAreaMaximum = 80;
}

// Builds both areas in one grid row: the plain area in column 0 and the scroll area in column 1,
// whose inner widget receives the flow in scrolling mode. RecipientsWidget hides one area whenever
// it shows the other.
void Ui_RecipientsWidgetClass::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("RecipientsWidgetClass"));
    widget->resize(343, 80);
    gridLayout_2 = new QGridLayout(widget);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    frmTo = new QWidget(widget);
    frmTo->setObjectName(QStringLiteral("frmTo"));
    frmTo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    frmTo->setMaximumHeight(kPlainAreaMaximum);
    gridLayout_2->addWidget(frmTo, 0, 0);
    scrollAreaFrmTo = new QScrollArea(widget);
    scrollAreaFrmTo->setObjectName(QStringLiteral("scrollAreaFrmTo"));
    scrollAreaFrmTo->setMinimumHeight(73);
    scrollAreaFrmTo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner widget follows the viewport's width, so the cards wrap to the visible width and
    // only scroll vertically.
    scrollAreaFrmTo->setWidgetResizable(true);
    scrollAreaWidgetFrmTo = new QWidget();
    scrollAreaWidgetFrmTo->setObjectName(QStringLiteral("scrollAreaWidgetFrmTo"));
    scrollAreaWidgetFrmTo->setGeometry(0, 0, 169, 78);
    scrollAreaWidgetFrmTo->setMinimumHeight(72);
    gridLayout = new QGridLayout(scrollAreaWidgetFrmTo);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    frmToWithScroll = new QWidget(scrollAreaWidgetFrmTo);
    frmToWithScroll->setObjectName(QStringLiteral("frmToWithScroll"));
    frmToWithScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    frmToWithScroll->setMinimumHeight(76);
    gridLayout->addWidget(frmToWithScroll, 0, 0);
    scrollAreaFrmTo->setWidget(scrollAreaWidgetFrmTo);
    gridLayout_2->addWidget(scrollAreaFrmTo, 0, 1);
}

RecipientsWidget::RecipientsWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    // Starts in plain mode; the scroll area appears only once checkContactsHeight finds the cards
    // too tall.
    scrollAreaFrmTo->hide();
    // Hidden holder for the flow while it is rebuilt, so neither visible area shows half-built
    // cards.
    m_parking = new QWidget(this);
    m_parking->hide();
}

RecipientsWidget::~RecipientsWidget() = default;

// The flow layout owns its cards: dropping it deletes them.
void RecipientsWidget::dropFlow()
{
    if (!m_flow)
        return;
    // Takes items from the front until the layout is empty, deleting each card and its item before
    // the layout itself.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    delete m_flow.data();
}

void RecipientsWidget::placeFlow(QWidget* area)
{
    // Moving the flow to another widget carries its cards along; nothing happens without a flow or
    // when it already sits in area.
    if (m_flow && m_flow->parentWidget() != area)
        area->setLayout(m_flow);
}

void RecipientsWidget::initToContacts(QList<std::shared_ptr<object_library::JabberId>> jids, bool const& showPictures)
{
    hide();
    scrollAreaFrmTo->hide();
    // Parks the current flow so it can be replaced off screen. With an empty list nothing is
    // rebuilt, and the old flow stays parked until checkContactsHeight moves it back.
    placeFlow(m_parking);
    if (!jids.isEmpty()) {
        dropFlow();
        m_flow = new FlowLayout(m_parking, 0, 6, 2);
        const int count = jids.size();
        int made = 0;
        for (const auto& jid : jids) {
            if (!jid)
                continue;
            // Every name but the last ends with a comma (empty entries still
            // count in the list's length).
            auto* card = new ContactTinyStatus(jid, showPictures, false, made < count - 1, nullptr);
            // Only a lone card follows the panel's width through notifyResize.
            if (count == 1)
                connect(this, &RecipientsWidget::notifyResize, card, &ContactTinyStatus::onSizeUpdate);
            m_flow->addWidget(card);
            ++made;
        }
        frmTo->show();
        placeFlow(frmTo);
    }
    show();
}

void RecipientsWidget::checkContactsHeight()
{
    if (!m_flow)
        return;
    // Measures at one pixel less than the width. Example: cards needing 100 pixels against the cap
    // of 80 switch to scrolling and pin the minimum height at 79; cards needing 60 return to the
    // plain area with no minimum.
    const int needed = m_flow->heightForWidth(width() - 1);
    if (needed > frmTo->maximumHeight()) {
        setMinimumHeight(frmTo->maximumHeight() - 1);
        frmTo->hide();
        placeFlow(frmToWithScroll);
        scrollAreaFrmTo->show();
    } else {
        setMinimumHeight(0);
        scrollAreaFrmTo->hide();
        placeFlow(frmTo);
        frmTo->show();
    }
}

void RecipientsWidget::setPreview()
{
    update();
}

void RecipientsWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first resize is not broadcast to the cards; every later one sends the new width.
    if (m_resized)
        Q_EMIT notifyResize(event->size().width());
    m_resized = true;
    checkContactsHeight();
}

bool RecipientsWidget::isScrolling() const
{
    // Visibility relative to this widget, so the answer holds even while the panel itself is
    // hidden.
    return scrollAreaFrmTo->isVisibleTo(this);
}

QStringList RecipientsWidget::cardNames() const
{
    QStringList names;
    if (!m_flow)
        return names;
    // Items that are not contact cards are skipped.
    for (int i = 0; i < m_flow->count(); ++i)
        if (const auto* card = qobject_cast<ContactTinyStatus*>(m_flow->itemAt(i)->widget()))
            names.append(card->lblUsername->text());
    return names;
}

} // namespace desktop_ui
