/*
 * Builds the profile header form in code and binds it to a phone-book entry, a Jabber id or a
 * contact through a controller. setupUi lays out an avatar frame holding the avatar widget and the
 * phone-avatar label side by side, a column with the name editor, name label and message label,
 * and a fixed-size Edit button. retranslateUi and changeEvent keep the button text translated.
 * Each controller constructor returns early on a null view or source, leaving the controller
 * without a parent; otherwise it makes itself a child of the view. Only the entry constructor
 * subscribes to updates and fills the name at once, through onPhoneUpdated.
 */
#include "ui/profiles/profileheaderwidget.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/extendedlineedit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop_ui {

void Ui_ProfileHeaderWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("ProfileHeaderWidget"));
    // Initial size only; the enclosing layout and the main window's fixed header height decide the
    // final one.
    widget->resize(288, 65);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Room on the right: the header spans the window, and the Edit button
    // sat on its edge.
    horizontalLayout->setContentsMargins(0, 0, 8, 0);
    frmAvatar = new QFrame(widget);
    frmAvatar->setObjectName(QStringLiteral("frmAvatar"));
    frmAvatar->setFrameShape(QFrame::StyledPanel);
    frmAvatar->setFrameShadow(QFrame::Raised);
    horizontalLayout_2 = new QHBoxLayout(frmAvatar);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    wdgAvatar = new AvatarWidget(frmAvatar, false);
    wdgAvatar->setObjectName(QStringLiteral("wdgAvatar"));
    wdgAvatar->setFixedSize(60, 60);
    horizontalLayout_2->addWidget(wdgAvatar);
    lblPhoneAvatar = new QLabel(frmAvatar);
    lblPhoneAvatar->setObjectName(QStringLiteral("lblPhoneAvatar"));
    lblPhoneAvatar->setFixedSize(55, 55);
    horizontalLayout_2->addWidget(lblPhoneAvatar);
    horizontalLayout->addWidget(frmAvatar);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    // Keeps the layout's default side margins and replaces only the top and bottom ones with 8.
    const QMargins margins = verticalLayout->contentsMargins();
    verticalLayout->setContentsMargins(margins.left(), 8, margins.right(), 8);
    lnName = new ExtendedLineEdit(widget);
    lnName->setObjectName(QStringLiteral("lnName"));
    // QWIDGETSIZE_MAX in both directions lifts any size cap, so the editor can stretch with the
    // column.
    lnName->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    verticalLayout->addWidget(lnName);
    lblName = new QLabel(widget);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The mouse can select text and follow links, but no keyboard interaction flags are set and
    // the text cannot be edited.
    lblName->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
    verticalLayout->addWidget(lblName);
    lblMessage = new QLabel(widget);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lblMessage->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
    verticalLayout->addWidget(lblMessage);
    horizontalLayout->addLayout(verticalLayout);
    btnEdit = new QPushButton(widget);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    // A fixed policy holds the button at its size hint, so the text column takes the spare width.
    btnEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnEdit->setFlat(false);
    horizontalLayout->addWidget(btnEdit);
    // Sets the button text here, so setupUi alone leaves the form ready to show.
    retranslateUi(widget);
}

void Ui_ProfileHeaderWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QString());
    btnEdit->setText(QCoreApplication::translate("ProfileHeaderWidget", "Edit"));
}

ProfileHeaderWidget::ProfileHeaderWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    // Names and messages are the contacts' own texts: never markup.
    lblName->setTextFormat(Qt::PlainText);
    lblMessage->setTextFormat(Qt::PlainText);
}

void ProfileHeaderWidget::changeEvent(QEvent* event)
{
    // Only the button carries translated text, so a language change just resets it; the event
    // still reaches QWidget afterwards.
    if (event->type() == QEvent::LanguageChange)
        btnEdit->setText(QCoreApplication::translate("ProfileHeaderWidget", "Edit"));
    QWidget::changeEvent(event);
}

ProfileHeaderWidgetControllerBase::ProfileHeaderWidgetControllerBase(
    ProfileHeaderWidget* view, std::shared_ptr<object_library::PhonebookEntry> entry, const int& nameWidth)
    : m_view(view)
    , m_entry(std::move(entry))
    , m_nameWidth(nameWidth)
{
    // On a null view or entry nothing is wired: no parent, no connection and no first fill, so the
    // labels keep what setupUi left.
    if (!m_view || !m_entry)
        return;
    // As a child of the view, the controller is deleted together with it under QObject ownership.
    setParent(m_view);
    connect(m_entry.get(), &object_library::PhonebookEntry::notifyPhonebookEntryUpdated, this,
            &ProfileHeaderWidgetControllerBase::onPhoneUpdated);
    // Fills the label at once instead of waiting for the first update signal.
    onPhoneUpdated();
}

ProfileHeaderWidgetControllerBase::ProfileHeaderWidgetControllerBase(
    ProfileHeaderWidget* view, std::shared_ptr<object_library::JabberId> jid, const int& nameWidth)
    : m_view(view)
    , m_nameWidth(nameWidth)
{
    if (!m_view || !jid)
        return;
    setParent(m_view);
    // The contact comes from the roster manager; the jid itself is not kept, and no update signal
    // is connected.
    m_contact = roster::RosterManager::getInstance()->getContact(jid);
}

ProfileHeaderWidgetControllerBase::ProfileHeaderWidgetControllerBase(
    ProfileHeaderWidget* view, std::shared_ptr<shared::ContactBase> contact, const int& nameWidth)
    : m_view(view)
    , m_nameWidth(nameWidth)
{
    if (!m_view || !contact)
        return;
    setParent(m_view);
    m_contact = std::move(contact);
}

ProfileHeaderWidgetControllerBase::~ProfileHeaderWidgetControllerBase() = default;

void ProfileHeaderWidgetControllerBase::showElided(QLabel* label, const QString& text) const
{
    // For example, with m_nameWidth 100 and a name wider than 100 in the label's font, the toolkit
    // returns a shortened text that differs from the original, so the tool tip below is set.
    const QString shown = DisplayToolKit::getInstance()->elidedText(text, m_nameWidth, label->font());
    label->setText(shown);
    // The tool tip is escaped and wrapped in qt tags so it renders as rich text showing the
    // literal name; an empty string clears an earlier tool tip once the name fits again.
    label->setToolTip(shown != text ? QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped()) : QString());
}

void ProfileHeaderWidgetControllerBase::onPhoneUpdated()
{
    // Controllers built from a jid or a contact have a null m_entry, so for them this slot does
    // nothing.
    if (!m_entry || !m_view)
        return;
    showElided(m_view->lblName, m_entry->getName());
    // An entry shows only its name, so the message line is hidden.
    m_view->lblMessage->hide();
}

} // namespace desktop_ui
