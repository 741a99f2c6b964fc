#include "ui/cards/recipientswidget.h"

#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/toolkit/flowlayout.h"
#include "ui/toolkit/imagegenerator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace desktop_ui {

RecipientsWidget::RecipientsWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_plainArea = new QWidget(this);
    m_plainArea->setObjectName(QStringLiteral("plainArea"));
    m_plainArea->setMaximumHeight(m_plainMaximum);
    auto* plainLayout = new QVBoxLayout(m_plainArea);
    plainLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->hide();
    layout->addWidget(m_plainArea);
    layout->addWidget(m_scrollArea);
    m_cards = new QWidget(m_plainArea);
    m_flow = new FlowLayout(m_cards, 0, 6, 2);
    plainLayout->addWidget(m_cards);
}

void RecipientsWidget::initToContacts(QList<std::shared_ptr<object_library::JabberId>> jids, bool const& showStatus)
{
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& jid : jids) {
        if (!jid)
            continue;
        const auto contact = roster::RosterManager::getInstance()->getContact(jid);
        auto* card = new QWidget(m_cards);
        card->setObjectName(QStringLiteral("recipientCard"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        auto* icon = new QLabel(card);
        QString network = QStringLiteral("velmora");
        QString presence = QStringLiteral("offline");
        if (contact) {
            const auto gateway = contact->getGateway();
            if (gateway.getValue() != shared::NO_GATEWAY && !gateway.getDescription().isEmpty())
                network = gateway.getDescription().toLower();
            if (showStatus && !contact->getShowDescription().isEmpty())
                presence = contact->getShowDescription();
            else if (!showStatus)
                presence = QStringLiteral("chat");
        }
        icon->setPixmap(ImageGenerator::getInstance()->GetPresencePixmap(network, presence));
        row->addWidget(icon);
        auto* name = new QLabel(card);
        name->setObjectName(QStringLiteral("lblName"));
        name->setTextFormat(Qt::PlainText);
        name->setText(contact ? contact->getName() : jid->getFriendlyJid());
        row->addWidget(name);
        m_flow->addWidget(card);
    }
}

void RecipientsWidget::checkContactsHeight()
{
    const int width = qMax(m_cards->width(), 100);
    const int needed = m_flow->heightForWidth(width);
    if (needed > m_plainMaximum) {
        setMinimumHeight(m_plainMaximum - 1);
        if (m_cards->parentWidget() != m_scrollArea->viewport()) {
            m_scrollArea->setWidget(m_cards);
            m_plainArea->hide();
            m_scrollArea->show();
        }
    } else {
        setMinimumHeight(0);
        if (m_scrollArea->widget() == m_cards) {
            m_scrollArea->takeWidget();
            m_cards->setParent(m_plainArea);
            m_plainArea->layout()->addWidget(m_cards);
            m_cards->show();
            m_scrollArea->hide();
            m_plainArea->show();
        }
    }
}

void RecipientsWidget::setPreview()
{
    update();
}

QStringList RecipientsWidget::cardNames() const
{
    QStringList names;
    const auto labels = m_cards->findChildren<QLabel*>(QStringLiteral("lblName"));
    for (const QLabel* label : labels)
        names.append(label->text());
    return names;
}

} // namespace desktop_ui
