/*
 * Fills a simple contact panel: a 48-pixel picture beside the name, bare address, presence and
 * personal message, all as plain text. showContact swaps the contact, cuts the connections made
 * for the previous one and connects to the new contact's name and presence signals. Each of those
 * signals reruns onContactUpdated, which refills every label.
 */
#include "ui/cards/contactstatusinformationstandins.h"

#include "object_library/jabberid.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace desktop_ui {

namespace {

QLabel* plainLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Names, addresses and personal messages come from outside.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ContactStatusInformationWidget::ContactStatusInformationWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    // Margins of 8 pixels at the top and left, none at the right or bottom.
    layout->setContentsMargins(8, 8, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(0);
    lblAvatar = new QLabel(this);
    lblAvatar->setObjectName(QStringLiteral("lblAvatar"));
    lblAvatar->setFixedSize(48, 48);
    lblName = plainLabel(this, "lblName");
    lblShortUsername = plainLabel(this, "lblShortUsername");
    lblPresence = plainLabel(this, "lblPresence");
    lblPersonalMessage = plainLabel(this, "lblPersonalMessage");
    lblPersonalMessage->setWordWrap(true);
    // The picture spans all four text rows in column 0, and only column 1 stretches.
    layout->addWidget(lblAvatar, 0, 0, 4, 1, Qt::AlignTop);
    layout->addWidget(lblName, 0, 1);
    layout->addWidget(lblShortUsername, 1, 1);
    layout->addWidget(lblPresence, 2, 1);
    layout->addWidget(lblPersonalMessage, 3, 1);
    layout->setColumnStretch(1, 1);
}

ContactStatusInformationWidgetController::ContactStatusInformationWidgetController(
    QObject* parent, ContactStatusInformationWidget* widget, bool)
    : QObject(parent)
    , m_widget(widget)
{
}

void ContactStatusInformationWidgetController::showContact(std::shared_ptr<shared::ContactBase> contact)
{
    // Connections to the previous contact are cut first, so its updates no longer repaint the
    // panel.
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_contact = std::move(contact);
    if (m_contact) {
        m_connections << connect(m_contact.get(), &shared::ContactBase::notifyNameUpdated, this,
                                 &ContactStatusInformationWidgetController::onContactUpdated);
        m_connections << connect(m_contact.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                                 &ContactStatusInformationWidgetController::onContactUpdated);
    }
    // Runs once straight away, so a null contact empties every label and the picture.
    onContactUpdated();
}

void ContactStatusInformationWidgetController::onContactUpdated()
{
    // The widget pointer is cleared when the panel is destroyed, and updates then do nothing.
    if (!m_widget)
        return;
    const auto jid = m_contact ? m_contact->getJabberId() : nullptr;
    m_widget->lblName->setText(m_contact ? m_contact->getName() : QString());
    m_widget->lblShortUsername->setText(jid ? jid->getBareJabberId() : QString());
    m_widget->lblPresence->setText(m_contact ? m_contact->getShowDescription() : QString());
    m_widget->lblPersonalMessage->setText(m_contact ? m_contact->getPersonalMessage() : QString());
    QPixmap picture;
    const auto avatar = m_contact ? m_contact->getAvatar() : nullptr;
    // Only the name and presence signals trigger this, so a new picture shows at the next of
    // those. Missing or undecodable data leaves no picture; otherwise the picture is scaled to fit
    // 48 by 48, keeping its aspect ratio.
    if (avatar)
        picture.loadFromData(avatar->getData());
    m_widget->lblAvatar->setPixmap(picture.isNull() ? QPixmap()
                                                    : picture.scaled(48, 48, Qt::KeepAspectRatio,
                                                                     Qt::SmoothTransformation));
}

} // namespace desktop_ui
