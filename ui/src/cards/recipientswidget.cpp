#include "ui/cards/recipientswidget.h"

#include "ui/toolkit/flowlayout.h"
#include "ui/toolkit/imagegenerator.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

QWidget* makeRecipientCard(const std::shared_ptr<object_library::JabberId>& jid, bool showStatus, QString& name)
{
    const auto contact = roster::RosterManager::getInstance()->getContact(jid);
    name = contact && !contact->getName().isEmpty() ? contact->getName() : jid->getFriendlyJid();

    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("recipientCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(4, 1, 6, 1);
    layout->setSpacing(4);

    auto* icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("recipientIcon"));
    icon->setFixedSize(16, 16);
    icon->setScaledContents(true);
    QPixmap picture;
    if (showStatus && contact)
        picture = ImageGenerator::getInstance()->GetPresencePixmap(contact);
    else
        picture = ImageGenerator::getInstance()->GetPresencePixmap(QStringLiteral("no gateway"), QStringLiteral("online"));
    icon->setPixmap(picture);
    layout->addWidget(icon);

    auto* label = new QLabel(card);
    label->setObjectName(QStringLiteral("recipientName"));
    label->setTextFormat(Qt::PlainText);
    label->setText(name);
    label->setToolTip(jid->getFriendlyJid().toHtmlEscaped());
    layout->addWidget(label);
    return card;
}

} // namespace

RecipientsWidget::RecipientsWidget(QWidget* parent)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "RecipientsWidget";
    setObjectName(QStringLiteral("RecipientsWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_plainArea = new QWidget(this);
    m_plainArea->setObjectName(QStringLiteral("plainArea"));
    m_plainArea->setMaximumHeight(PLAIN_AREA_MAXIMUM_HEIGHT);
    m_plainLayout = new FlowLayout(m_plainArea, 2, 4, 4);
    layout->addWidget(m_plainArea);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollContents = new QWidget();
    m_scrollLayout = new FlowLayout(m_scrollContents, 2, 4, 4);
    m_scrollArea->setWidget(m_scrollContents);
    m_scrollArea->hide();
    layout->addWidget(m_scrollArea);
}

RecipientsWidget::~RecipientsWidget()
{
    LOG_ENTRY(MEMORY) << "~RecipientsWidget";
}

void RecipientsWidget::clearCards()
{
    m_plainLayout->clear();
    m_scrollLayout->clear();
    qDeleteAll(m_cards);
    m_cards.clear();
    m_names.clear();
}

void RecipientsWidget::initToContacts(QList<std::shared_ptr<object_library::JabberId>> jids, bool const& showStatus)
{
    clearCards();
    for (const auto& jid : jids) {
        if (!jid)
            continue;
        QString name;
        m_cards.append(makeRecipientCard(jid, showStatus, name));
        m_names.append(name);
    }
    for (QWidget* card : m_cards) {
        card->setParent(m_plainArea);
        m_plainLayout->addWidget(card);
        card->show();
    }
}

void RecipientsWidget::checkContactsHeight()
{
    const int width = qMax(m_plainArea->width(), minimumWidth());
    const int needed = m_plainLayout->heightForWidth(width);
    const bool scroll = needed > m_plainArea->maximumHeight();
    FlowLayout* from = scroll ? m_plainLayout : m_scrollLayout;
    FlowLayout* to = scroll ? m_scrollLayout : m_plainLayout;
    QWidget* host = scroll ? m_scrollContents : m_plainArea;
    from->clear();
    for (QWidget* card : m_cards) {
        card->setParent(host);
        to->addWidget(card);
        card->show();
    }
    m_scrollArea->setVisible(scroll);
    m_plainArea->setVisible(!scroll);
    setMinimumHeight(scroll ? m_plainArea->maximumHeight() - 1 : 0);
}

void RecipientsWidget::setPreview()
{
    update();
}

QStringList RecipientsWidget::names() const
{
    return m_names;
}

bool RecipientsWidget::isScrolling() const
{
    return m_scrollArea->isVisibleTo(const_cast<RecipientsWidget*>(this));
}

} // namespace desktop_ui
