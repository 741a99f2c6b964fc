/*
 * Builds a one-line recipient label: setupUi creates a picture label and a plain-text name label,
 * then the constructor resolves the JID against the signed-in user and the roster to choose the
 * picture and name. Only a resolved contact is kept and followed, so its presence and name signals
 * rewrite the name and tool tip, while a bare address stays fixed. showName either cuts the name
 * to a character count or elides it to the label's pixel width, and showToolTip rebuilds the
 * escaped tip on each refresh.
 */
#include "ui/cards/contacttinystatus.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "service_domains/serviceenums.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/imagegenerator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocumentFragment>

namespace desktop_ui {

namespace {

// Character limit of the short form: a 45-character name becomes its first 40 characters followed
// by three dots.
constexpr int kShortFormLength = 40;
// In the full form the name label is widened to at least this many pixels before eliding.
constexpr int kLeastFullWidth = 300;

// Compares bare JIDs without regard to case, so a resource or letter case does not hide a match;
// false when either side is null.
bool sameBareJid(const std::shared_ptr<object_library::JabberId>& a, const std::shared_ptr<object_library::JabberId>& b)
{
    return a && b && a->getBareJabberId().compare(b->getBareJabberId(), Qt::CaseInsensitive) == 0;
}

} // namespace

// The name label shows plain text, so a name is never read as markup.
void Ui_ContactTinyStatusClass::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("ContactTinyStatusClass"));
    widget->resize(429, 17);
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    widget->setMinimumSize(40, 17);
    widget->setMaximumHeight(18);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(2);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    lblGatewayIcon = new QLabel(widget);
    lblGatewayIcon->setObjectName(QStringLiteral("lblGatewayIcon"));
    lblGatewayIcon->setMaximumSize(17, 17);
    lblGatewayIcon->setPixmap(QPixmap(QStringLiteral(":/presence/velmorachat.png")));
    lblGatewayIcon->setWordWrap(true);
    horizontalLayout->addWidget(lblGatewayIcon);
    lblUsername = new QLabel(widget);
    lblUsername->setObjectName(QStringLiteral("lblUsername"));
    lblUsername->setTextFormat(Qt::PlainText);
    horizontalLayout->addWidget(lblUsername);
    retranslateUi(widget);
}

void Ui_ContactTinyStatusClass::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QString());
}

// Without a signed-in user or a JID the widget keeps the picture setupUi gave it, an empty name
// and no tool tip. The signed-in user is checked before the roster, so a JID matching that user is
// never looked up there.
ContactTinyStatus::ContactTinyStatus(std::shared_ptr<object_library::JabberId> jid, bool showPicture, bool shortForm,
                                     bool trailingComma, QWidget* parent)
    : QWidget(parent)
    , m_jid(std::move(jid))
    , m_shortForm(shortForm)
    , m_trailingComma(trailingComma)
{
    setupUi(this);
    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (!user || !m_jid)
        return;

    QPixmap picture;
    QString name;
    if (sameBareJid(user->getJabberId(), m_jid)) {
        m_contact = user;
        picture = ImageGenerator::getInstance()->GetPresencePixmap(m_contact);
        name = user->getName();
    } else if (const auto contact = roster::RosterManager::getInstance()->getContact(m_jid)) {
        m_contact = contact;
        picture = ImageGenerator::getInstance()->GetPresencePixmap(m_contact);
        name = contact->getName();
    } else {
        // An address found nowhere gets its gateway's picture with a fixed chat presence and its
        // friendly JID as name; m_contact stays null, so no updates follow.
        const shared::VelmoraGatewaysEnum kind(
            shared::ServiceEnums::getInstance()->getGatewayFromDomain(m_jid->getDomain()));
        picture = ImageGenerator::getInstance()->GetPresencePixmap(kind.getDescription().toLower(), QStringLiteral("chat"));
        name = m_jid->getFriendlyJid();
    }
    lblGatewayIcon->setPixmap(picture);
    lblGatewayIcon->setVisible(showPicture);
    showName(name);
    showToolTip(name);
    if (m_contact) {
        connect(m_contact.get(), &shared::ContactBase::notifyPresenceUpdated, this, &ContactTinyStatus::onContactUpdate);
        connect(m_contact.get(), &shared::ContactBase::notifyNameUpdated, this, &ContactTinyStatus::onContactUpdate);
    }
}

ContactTinyStatus::~ContactTinyStatus() = default;

// Does nothing for an unresolved address, since only a resolved contact can supply a new name.
void ContactTinyStatus::updateData()
{
    if (!m_contact || !m_jid)
        return;
    const QString name = m_contact->getName();
    showName(name);
    showToolTip(name);
}

void ContactTinyStatus::onContactUpdate(const shared::ContactBase&)
{
    updateData();
}

// The label is resized and the name laid out again; in the full form showName still raises widths
// below 300 to 300.
void ContactTinyStatus::onSizeUpdate(int width)
{
    lblUsername->resize(width, lblUsername->height());
    updateData();
}

void ContactTinyStatus::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        // Emptied until the next refresh; the picture goes with it.
        lblGatewayIcon->clear();
        lblUsername->clear();
    }
    QWidget::changeEvent(event);
}

// The comma is added only in left-to-right layouts. In the full form the elision width is the
// contents width less 2 pixels, and the comma is appended after eliding, so it is never cut off.
void ContactTinyStatus::showName(const QString& name)
{
    const bool comma = m_trailingComma && QGuiApplication::layoutDirection() == Qt::LeftToRight;
    if (m_shortForm) {
        QString shown = name.size() > kShortFormLength ? name.left(kShortFormLength) + QStringLiteral("...") : name;
        if (comma)
            shown += QLatin1Char(',');
        lblUsername->setText(shown);
        return;
    }
    if (lblUsername->width() < kLeastFullWidth)
        lblUsername->resize(kLeastFullWidth, lblUsername->height());
    lblUsername->setText(DisplayToolKit::getInstance()->elidedText(name, lblUsername->contentsRect().width() - 2,
                                                                   lblUsername->font()));
    if (comma)
        lblUsername->setText(lblUsername->text() + QLatin1Char(','));
}

// "name (network), address": every part is outside text, so the tip is
// built from escaped values in one pass.
void ContactTinyStatus::showToolTip(const QString& name)
{
    // The network name is translated in the GatewaysName context from the gateway description, and
    // both labels receive the same tip.
    const shared::VelmoraGatewaysEnum kind(shared::ServiceEnums::getInstance()->getGatewayFromDomain(m_jid->getDomain()));
    const QString network = QCoreApplication::translate("GatewaysName", kind.getDescription().toUtf8().constData());
    const QString tip = QStringLiteral("<qt>%1</qt>")
                            .arg(QStringLiteral("%1 (%2), %3")
                                     .arg(name.toHtmlEscaped(), network.toHtmlEscaped(),
                                          m_jid->getFriendlyJid().toHtmlEscaped()));
    lblGatewayIcon->setToolTip(tip);
    lblUsername->setToolTip(tip);
}

} // namespace desktop_ui
