/*
 * Builds and maintains a group chat's member list. Each room member gets a row: a row controller
 * owning a QListWidgetItem and a row widget, of the contact kind when the member's real address is
 * in the roster and of the unknown kind otherwise, which offers an add-to-contacts button.
 * GroupChatMemberListController keys rows by the member's full address and swaps a row between the
 * two kinds when the roster gains or loses the contact. It keeps one row marked selected through
 * "selected" style properties rather than the list's own selection, and stretches rows to the
 * viewport width on resize. Adding an unknown member runs two chained dialogs, each deleted when
 * it reports back.
 */
#include "ui/chat/groupchatmemberlist.h"

#include "chatsessions/chatroommember.h"
#include "logging/logmanager.h"
#include "object_library/availabilitydata.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "shared_holders/avatarbase.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/chat/groupchataddcontactdialog.h"
#include "ui/contactlist/contactactionmenu.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/toolkit/safemessagebox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace desktop_ui {

namespace {

// A raised styled panel with no line width, named so that rules keyed on object names can reach
// it.
QFrame* makeMemberRowFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(0);
    return frame;
}

// Every row layout is tight: no spacing and no margins.
template <typename Layout>
Layout* makeMemberRowLayout(QWidget* on, const char* name)
{
    auto* layout = new Layout(on);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QLabel* makeMemberRowLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Nicknames and personal messages are the members' own words.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Elides to the label's current width, so the text has to be redone on each resize; the row
// widgets keep the full text for that.
void showElided(QLabel* label, const QString& full)
{
    if (!label)
        return;
    label->setText(DisplayToolKit::getInstance()->elidedText(full, label->width(), label->font()));
}

// Setting the style again and re-polishing makes a changed dynamic property such as "selected"
// take effect in property-based style rules.
void restyle(QWidget* widget)
{
    if (!widget)
        return;
    widget->setStyle(QApplication::style());
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// The member's picture rounded to the label's size; the default picture
// when the member has none (no avatar object, no bytes, or bytes that are
// no picture), so the row never shows the label's placeholder text.
QPixmap memberAvatar(const std::shared_ptr<chatsessions::ChatRoomMember>& member, QLabel* label)
{
    // Returns an empty pixmap when there is no member or no label.
    if (!member || !label)
        return QPixmap();
    QPixmap picture;
    if (const auto avatar = member->getAvatar())
        picture.loadFromData(avatar->getData());
    if (picture.isNull())
        picture.loadFromData(shared::AvatarBase::getDefaultAvatarData());
    if (picture.isNull())
        picture.load(QStringLiteral(":/avatars/default-avatar.png"));
    // Rounded with radius 4 to the label's size, which is 32 by 32 in both kinds of row.
    return AvatarWidget::getRoundedAvatar(label->width(), label->height(), 4, picture);
}

} // namespace

// ------------------------------------------------------------ row widgets

GroupChatContactWidget::GroupChatContactWidget(QWidget* parent) : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "GroupChatContactWidget";
    setObjectName(QStringLiteral("GroupChatContactWidgetClass"));
    resize(564, 40);
    // Rows shrink no narrower than RowMinimumWidth and are at most 40 pixels tall.
    setMinimumSize(GroupChatMemberListController::RowMinimumWidth, 40);
    setMaximumHeight(40);
    auto* gridLayout_2 = makeMemberRowLayout<QGridLayout>(this, "gridLayout_2");
    groupChatOutterFrame = makeMemberRowFrame(this, "groupChatOutterFrame");
    gridLayout_2->addWidget(groupChatOutterFrame, 0, 0);
    auto* gridLayout = makeMemberRowLayout<QGridLayout>(groupChatOutterFrame, "gridLayout");
    // Column 1, holding the name and personal message, takes all extra width; the avatar and
    // status columns keep their size.
    gridLayout->setColumnStretch(1, 1);

    groupChatAvatarFrame = makeMemberRowFrame(groupChatOutterFrame, "groupChatAvatarFrame");
    groupChatAvatarFrame->setMinimumSize(0, 0);
    auto* horizontalLayout = makeMemberRowLayout<QHBoxLayout>(groupChatAvatarFrame, "horizontalLayout");
    groupChatAvatarWidget = new QLabel(groupChatAvatarFrame);
    groupChatAvatarWidget->setObjectName(QStringLiteral("groupChatAvatarWidget"));
    groupChatAvatarWidget->setFixedSize(32, 32);
    // Placeholder text, replaced once setAvatarPixmap gives the label a pixmap.
    groupChatAvatarWidget->setText(QStringLiteral("TextLabel"));
    horizontalLayout->addWidget(groupChatAvatarWidget);
    gridLayout->addWidget(groupChatAvatarFrame, 0, 0);

    groupChatMiddleFrame = makeMemberRowFrame(groupChatOutterFrame, "groupChatMiddleFrame");
    auto* verticalLayout_3 = makeMemberRowLayout<QVBoxLayout>(groupChatMiddleFrame, "verticalLayout_3");
    groupChatNicknameFrame = makeMemberRowFrame(groupChatMiddleFrame, "groupChatNicknameFrame");
    auto* gridLayout_5 = makeMemberRowLayout<QGridLayout>(groupChatNicknameFrame, "gridLayout_5");
    groupChatNickname = makeMemberRowLabel(groupChatNicknameFrame, "groupChatNickname");
    groupChatNickname->setMinimumWidth(50);
    gridLayout_5->addWidget(groupChatNickname, 0, 0);
    verticalLayout_3->addWidget(groupChatNicknameFrame);
    groupChatPersonalMessageFrame = makeMemberRowFrame(groupChatMiddleFrame, "groupChatPersonalMessageFrame");
    auto* gridLayout_6 = makeMemberRowLayout<QGridLayout>(groupChatPersonalMessageFrame, "gridLayout_6");
    groupChatPersonalMessage = makeMemberRowLabel(groupChatPersonalMessageFrame, "groupChatPersonalMessage");
    groupChatPersonalMessage->setMinimumWidth(50);
    gridLayout_6->addWidget(groupChatPersonalMessage, 0, 0);
    verticalLayout_3->addWidget(groupChatPersonalMessageFrame);
    gridLayout->addWidget(groupChatMiddleFrame, 0, 1);

    groupChatRightStatusFrame = makeMemberRowFrame(groupChatOutterFrame, "groupChatRightStatusFrame");
    auto* gridLayout_4 = makeMemberRowLayout<QGridLayout>(groupChatRightStatusFrame, "gridLayout_4");
    groupChatStatusWidget = new QLabel(groupChatRightStatusFrame);
    groupChatStatusWidget->setObjectName(QStringLiteral("groupChatStatusWidget"));
    groupChatStatusWidget->setFixedSize(8, 8);
    groupChatStatusWidget->setAlignment(Qt::AlignCenter);
    gridLayout_4->addWidget(groupChatStatusWidget, 0, 0, Qt::AlignCenter);
    gridLayout->addWidget(groupChatRightStatusFrame, 0, 2);

    setWindowTitle(QString());
    // The filter re-elides each label on resize and turns a left double-click on either label into
    // emitDoubleClickedContact.
    groupChatNickname->installEventFilter(this);
    groupChatPersonalMessage->installEventFilter(this);
}

GroupChatContactWidget::~GroupChatContactWidget()
{
    LOG_ENTRY(MEMORY) << "~GroupChatContactWidget";
}

void GroupChatContactWidget::setAvatarPixmap(const QPixmap& pixmap)
{
    groupChatAvatarWidget->setPixmap(pixmap);
}

void GroupChatContactWidget::setStatusPixmap(const QPixmap& pixmap)
{
    groupChatStatusWidget->setPixmap(pixmap);
}

void GroupChatContactWidget::setNickname(const QString& nickname)
{
    m_nickname = nickname;
    showElided(groupChatNickname, m_nickname);
}

void GroupChatContactWidget::setPersonalMessage(const QString& message)
{
    m_personalMessage = message;
    showElided(groupChatPersonalMessage, m_personalMessage);
}

bool GroupChatContactWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A resize of either label redoes its elision from the stored full text.
    if (event->type() == QEvent::Resize) {
        if (watched == groupChatNickname)
            showElided(groupChatNickname, m_nickname);
        else if (watched == groupChatPersonalMessage)
            showElided(groupChatPersonalMessage, m_personalMessage);
    } else if (event->type() == QEvent::MouseButtonDblClick
               && (watched == groupChatNickname || watched == groupChatPersonalMessage)) {
        // Only the left button counts; other double-clicks are ignored here.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Q_EMIT emitDoubleClickedContact();
    }
    // The base filter's result is returned, so the labels still receive every event.
    return QWidget::eventFilter(watched, event);
}

GroupChatUnknownMemberWidget::GroupChatUnknownMemberWidget(QWidget* parent) : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "GroupChatUnknownMemberWidget";
    setObjectName(QStringLiteral("GroupChatUnknownContactWidgetClass"));
    resize(564, 56);
    setMinimumSize(GroupChatMemberListController::RowMinimumWidth, 40);
    // Allowed up to 56 pixels, taller than a contact row, to fit the add button under the name.
    setMaximumHeight(56);
    auto* horizontalLayout = makeMemberRowLayout<QHBoxLayout>(this, "horizontalLayout");
    groupChatOutterFrame = makeMemberRowFrame(this, "groupChatOutterFrame");
    horizontalLayout->addWidget(groupChatOutterFrame);
    auto* gridLayout = makeMemberRowLayout<QGridLayout>(groupChatOutterFrame, "gridLayout");
    gridLayout->setColumnStretch(1, 1);

    groupChatAvatarFrame = makeMemberRowFrame(groupChatOutterFrame, "groupChatAvatarFrame");
    auto* horizontalLayout_2 = makeMemberRowLayout<QHBoxLayout>(groupChatAvatarFrame, "horizontalLayout_2");
    groupChatAvatarWidget = new QLabel(groupChatAvatarFrame);
    groupChatAvatarWidget->setObjectName(QStringLiteral("groupChatAvatarWidget"));
    groupChatAvatarWidget->setFixedSize(32, 32);
    groupChatAvatarWidget->setText(QStringLiteral("TextLabel"));
    horizontalLayout_2->addWidget(groupChatAvatarWidget);
    gridLayout->addWidget(groupChatAvatarFrame, 0, 0);

    groupChatCenterFrame = makeMemberRowFrame(groupChatOutterFrame, "groupChatCenterFrame");
    auto* verticalLayout_3 = makeMemberRowLayout<QVBoxLayout>(groupChatCenterFrame, "verticalLayout_3");
    groupChatNicknameFrame = makeMemberRowFrame(groupChatCenterFrame, "groupChatNicknameFrame");
    auto* gridLayout_3 = makeMemberRowLayout<QGridLayout>(groupChatNicknameFrame, "gridLayout_3");
    groupChatNickname = makeMemberRowLabel(groupChatNicknameFrame, "groupChatNickname");
    gridLayout_3->addWidget(groupChatNickname, 0, 0);
    verticalLayout_3->addWidget(groupChatNicknameFrame);
    groupChatAddButtonFrame = makeMemberRowFrame(groupChatCenterFrame, "groupChatAddButtonFrame");
    auto* gridLayout_2 = makeMemberRowLayout<QGridLayout>(groupChatAddButtonFrame, "gridLayout_2");
    groupChatAddToRosterButton = new QPushButton(groupChatAddButtonFrame);
    groupChatAddToRosterButton->setObjectName(QStringLiteral("groupChatAddToRosterButton"));
    groupChatAddToRosterButton->setFixedHeight(13);
    gridLayout_2->addWidget(groupChatAddToRosterButton, 0, 0);
    // The expanding spacer keeps the button at its own width on the row's left.
    gridLayout_2->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    verticalLayout_3->addWidget(groupChatAddButtonFrame);
    gridLayout->addWidget(groupChatCenterFrame, 0, 1);

    groupChatRightFrame = makeMemberRowFrame(groupChatOutterFrame, "groupChatRightFrame");
    gridLayout->addWidget(groupChatRightFrame, 0, 2);

    setWindowTitle(QString());
    groupChatNickname->installEventFilter(this);
    setupAddButton();
}

GroupChatUnknownMemberWidget::~GroupChatUnknownMemberWidget()
{
    LOG_ENTRY(MEMORY) << "~GroupChatUnknownMemberWidget";
}

void GroupChatUnknownMemberWidget::setupAddButton()
{
    groupChatAddToRosterButton->setText(
        QCoreApplication::translate("desktop_ui::GroupChatUnknownMemberWidget", "ADD TO CONTACTS"));
    // Width is the text's advance plus 36 pixels, with a floor: a text 50 pixels wide gives 86,
    // which is raised to 97, while a text 80 pixels wide gives 116.
    int width = QFontMetrics(groupChatAddToRosterButton->font()).horizontalAdvance(groupChatAddToRosterButton->text())
                + 36;
    if (width <= 96)
        width = 97;
    // Equal minimum and maximum fix the button at that width and 14 pixels high.
    groupChatAddToRosterButton->setMinimumSize(width, 14);
    groupChatAddToRosterButton->setMaximumSize(width, 14);
}

void GroupChatUnknownMemberWidget::setAvatarPixmap(const QPixmap& pixmap)
{
    groupChatAvatarWidget->setPixmap(pixmap);
}

void GroupChatUnknownMemberWidget::setNickname(const QString& nickname)
{
    m_nickname = nickname;
    showElided(groupChatNickname, m_nickname);
}

void GroupChatUnknownMemberWidget::activateAddButton(bool active)
{
    groupChatAddToRosterButton->setEnabled(active);
}

bool GroupChatUnknownMemberWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == groupChatNickname)
        showElided(groupChatNickname, m_nickname);
    return QWidget::eventFilter(watched, event);
}

// -------------------------------------------------------- row controllers

GroupChatItemController::GroupChatItemController(std::shared_ptr<chatsessions::ChatRoomMember> member,
                                                 QObject* parent)
    : QObject(parent), m_member(std::move(member)), m_item(new QListWidgetItem(nullptr, QListWidgetItem::Type))
{
    // The item starts in no list; insertRow hands it to the QListWidget, and removeItem takes it
    // out again and deletes it.
    LOG_ENTRY(MEMORY) << "GroupChatItemController";
}

GroupChatItemController::~GroupChatItemController()
{
    LOG_ENTRY(MEMORY) << "~GroupChatItemController";
}

GroupChatMemberItemController::GroupChatMemberItemController(std::shared_ptr<chatsessions::ChatRoomMember> member,
                                                             QObject* parent)
    : GroupChatItemController(std::move(member), parent), m_widget(new GroupChatContactWidget(nullptr))
{
    LOG_ENTRY(MEMORY) << "GroupChatMemberItemController";
    // The controller becomes the row widget's child, replacing the parent passed in, so deleting
    // the widget deletes the controller too.
    setParent(m_widget);
    setAvatar();
    if (m_member) {
        m_widget->setNickname(m_member->getNickName());
        m_widget->setPersonalMessage(m_member->getPersonalMessage());
    }
    setStatusIcon();
    connect(m_widget, &GroupChatContactWidget::emitDoubleClickedContact, this,
            &GroupChatMemberItemController::onDoubleClicked);
    // Avatar and member-update signals are followed only when the member has an avatar object;
    // without one, the row is not refreshed after construction.
    if (m_member && m_member->getAvatar()) {
        connect(m_member->getAvatar().get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                &GroupChatMemberItemController::onAvatarChange);
        connect(m_member.get(), &chatsessions::ChatRoomMember::notifyMemberUpdated, this,
                &GroupChatMemberItemController::onMemberUpdate);
    }
    // A right-click emits customContextMenuRequested, which opens the contact's menu below.
    m_widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_widget, &QWidget::customContextMenuRequested, this, &GroupChatMemberItemController::onContextMenu);
    // A press on the outer frame selects the row through this controller's eventFilter.
    m_widget->groupChatOutterFrame->installEventFilter(this);
}

GroupChatMemberItemController::~GroupChatMemberItemController()
{
    LOG_ENTRY(MEMORY) << "~GroupChatMemberItemController";
}

QWidget* GroupChatMemberItemController::getWidget() const
{
    return m_widget;
}

void GroupChatMemberItemController::setAvatar()
{
    if (!m_member)
        return;
    m_widget->setAvatarPixmap(memberAvatar(m_member, m_widget->groupChatAvatarWidget));
}

void GroupChatMemberItemController::setStatusIcon()
{
    if (!m_member)
        return;
    // The presence description picks a 10-pixel circle from the image generator.
    const QString presence = m_member->getStatus(false).getDescription();
    m_widget->setStatusPixmap(ImageGenerator::getInstance()->GetPresenceCirclePixmap(presence, 10));
}

void GroupChatMemberItemController::onAvatarChange()
{
    setAvatar();
}

void GroupChatMemberItemController::onMemberUpdate()
{
    setAvatar();
    if (m_member) {
        m_widget->setNickname(m_member->getNickName());
        m_widget->setPersonalMessage(m_member->getPersonalMessage());
    }
    setStatusIcon();
}

void GroupChatMemberItemController::onContextMenu(QPoint pos)
{
    // Only a member with an address that the roster knows gets a menu.
    if (!m_member || !m_member->getJabberId())
        return;
    auto contact = roster::RosterManager::getInstance()->getContact(m_member->getJabberId());
    if (!contact)
        return;
    auto* menu = new ContactActionMenu(m_widget, contact, QString(), 0xFFFFu);
    // Adding to the group and sending a message are taken out of the contact's usual menu.
    menu->remAction(SafeMenu::ACTION_ADD_PARTICIPANT);
    menu->remAction(SafeMenu::ACTION_SEND_MESSAGE);
    menu->exec(m_widget->mapToGlobal(pos));
    // exec blocks until the menu closes, so the menu can be deleted right after.
    delete menu;
}

void GroupChatMemberItemController::onDoubleClicked()
{
    if (!m_member || !m_member->getJabberId())
        return;
    auto contact = roster::RosterManager::getInstance()->getContact(m_member->getJabberId());
    // Opens a one-to-one chat with the roster contact behind the member.
    if (contact && contact->getJabberId())
        ChatWindowController::getInstance()->ShowSimpleChatDialog(contact->getJabberId(), true, false);
}

void GroupChatMemberItemController::setSelected(bool value)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "setSelected" << "widget is null.";
        return;
    }
    // All three parts carry the same flag so the whole row restyles together; applySelectionStyles
    // then re-polishes them.
    m_widget->groupChatOutterFrame->setProperty("selected", value);
    m_widget->groupChatNickname->setProperty("selected", value);
    m_widget->groupChatPersonalMessage->setProperty("selected", value);
    applySelectionStyles();
}

void GroupChatMemberItemController::setSelectedInactive(bool value)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "setSelectedInactive" << "widget is null.";
        return;
    }
    m_widget->groupChatOutterFrame->setProperty("selectedInactive", value);
    m_widget->groupChatNickname->setProperty("selectedInactive", value);
    m_widget->groupChatPersonalMessage->setProperty("selectedInactive", value);
    applySelectionStyles();
}

void GroupChatMemberItemController::applySelectionStyles()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "applySelectionStyles" << "widget is null.";
        return;
    }
    restyle(m_widget->groupChatOutterFrame);
    restyle(m_widget->groupChatNickname);
    restyle(m_widget->groupChatPersonalMessage);
}

bool GroupChatMemberItemController::eventFilter(QObject* watched, QEvent* event)
{
    if (m_widget && watched == m_widget->groupChatOutterFrame && event->type() == QEvent::MouseButtonPress) {
        Q_EMIT notifyGroupMemberClicked(this);
        // The press is consumed, so the frame does not see it; the list's own selection is off
        // (NoSelection).
        return true;
    }
    return QObject::eventFilter(watched, event);
}

GroupChatUnknownMemberController::GroupChatUnknownMemberController(
    std::shared_ptr<chatsessions::ChatRoomMember> member, QObject* parent, bool realJidKnown)
    : GroupChatItemController(std::move(member), parent)
    , m_widget(new GroupChatUnknownMemberWidget(nullptr))
    , m_realJidKnown(realJidKnown)
{
    LOG_ENTRY(MEMORY) << "GroupChatUnknownMemberController";
    setParent(m_widget);
    if (m_member)
        m_widget->setNickname(m_member->getNickName());
    setAvatar();
    if (m_member && m_member->getAvatar()) {
        connect(m_member->getAvatar().get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                &GroupChatUnknownMemberController::onAvatarChange);
        connect(m_member.get(), &chatsessions::ChatRoomMember::notifyMemberUpdated, this,
                &GroupChatUnknownMemberController::onMemberUpdate);
    }
    // With an occupant address alone the request would go to the room.
    m_widget->activateAddButton(m_realJidKnown);
    connect(m_widget->groupChatAddToRosterButton, &QPushButton::clicked, this,
            &GroupChatUnknownMemberController::onAddToRoster);
    m_widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_widget, &QWidget::customContextMenuRequested, this, &GroupChatUnknownMemberController::onContextMenu);
    // An avatar refresh is asked for once the row is built; any new data comes back through
    // onAvatarChange.
    if (m_member && m_member->getAvatar())
        m_member->getAvatar()->refresh();
    m_widget->groupChatOutterFrame->installEventFilter(this);
}

GroupChatUnknownMemberController::~GroupChatUnknownMemberController()
{
    LOG_ENTRY(MEMORY) << "~GroupChatUnknownMemberController";
}

QWidget* GroupChatUnknownMemberController::getWidget() const
{
    return m_widget;
}

void GroupChatUnknownMemberController::setAvatar()
{
    if (!m_member)
        return;
    m_widget->setAvatarPixmap(memberAvatar(m_member, m_widget->groupChatAvatarWidget));
}

void GroupChatUnknownMemberController::onAvatarChange()
{
    setAvatar();
}

void GroupChatUnknownMemberController::onMemberUpdate()
{
    setAvatar();
    if (m_member)
        m_widget->setNickname(m_member->getNickName());
}

void GroupChatUnknownMemberController::onAddToRoster()
{
    // Needs a real address; the bare address is sent, without the resource.
    if (!m_realJidKnown || !m_member || !m_member->getJabberId())
        return;
    Q_EMIT addUnknownMemberToRoster(m_member->getJabberId()->getBareJabberId(), m_member->getNickName());
}

void GroupChatUnknownMemberController::onContextMenu(QPoint pos)
{
    auto* menu = new SafeMenu(m_widget);
    QAction* add = menu->addAction(QCoreApplication::translate("ChatDialogMessageWidgetClass", "Add to contacts"));
    // The action is still shown, but disabled while the real address is unknown.
    add->setEnabled(m_realJidKnown);
    connect(add, &QAction::triggered, this, &GroupChatUnknownMemberController::onAddToRoster);
    menu->exec(m_widget->mapToGlobal(pos));
    delete menu;
}

void GroupChatUnknownMemberController::setSelected(bool value)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "setSelected" << "widget is null.";
        return;
    }
    // Only the frame and the nickname are flagged, since this row has no personal message label.
    m_widget->groupChatOutterFrame->setProperty("selected", value);
    m_widget->groupChatNickname->setProperty("selected", value);
    applySelectionStyles();
}

void GroupChatUnknownMemberController::setSelectedInactive(bool value)
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "setSelectedInactive" << "widget is null.";
        return;
    }
    m_widget->groupChatOutterFrame->setProperty("selectedInactive", value);
    m_widget->groupChatNickname->setProperty("selectedInactive", value);
    applySelectionStyles();
}

void GroupChatUnknownMemberController::applySelectionStyles()
{
    if (!m_widget) {
        LOG_ENTRY(ERROR) << "applySelectionStyles" << "widget is null.";
        return;
    }
    restyle(m_widget->groupChatOutterFrame);
    restyle(m_widget->groupChatNickname);
}

bool GroupChatUnknownMemberController::eventFilter(QObject* watched, QEvent* event)
{
    if (m_widget && watched == m_widget->groupChatOutterFrame && event->type() == QEvent::MouseButtonPress) {
        Q_EMIT notifyGroupMemberClicked(this);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ------------------------------------------------------------- the list

GroupChatMemberListController::GroupChatMemberListController(QListWidget* list, QWidget* window)
    : QObject(list), m_list(list), m_window(window)
{
    // The list filters its own events, for window activation changes, and the viewport's, for
    // resizes.
    if (m_list) {
        m_list->installEventFilter(this);
        m_list->setAlternatingRowColors(true);
        // The list's own selection is switched off; rows show selection through their properties.
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        // The rows follow the list's width (their names elide to it): the
        // list never scrolls sideways.
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_viewport = m_list->viewport();
        m_viewport->installEventFilter(this);
    }
    // Roster changes can switch a row between the contact and unknown kinds.
    auto* roster = roster::RosterManager::getInstance();
    connect(roster, &roster::RosterManager::notifyContactAdded, this, &GroupChatMemberListController::onContactAdded);
    connect(roster, &roster::RosterManager::notifyContactRemoved, this,
            &GroupChatMemberListController::onContactRemoved);
    connect(roster, &roster::RosterManager::notifySubscriptionAccepted, this,
            &GroupChatMemberListController::onSubscriptionAccepted);
}

GroupChatMemberListController::~GroupChatMemberListController()
{
    // Clears only the map: the rows go with their widgets, which the list owns.
    m_rows.clear();
}

int GroupChatMemberListController::listWidthFor(const QListWidget* list, int rowWidth)
{
    if (!list)
        return rowWidth;
    // The list width that fits a row of rowWidth: two frame widths plus a scroll bar's extent.
    // With a 1-pixel frame and a 15-pixel bar, a 200-pixel row needs 217.
    return rowWidth + 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
}

QString GroupChatMemberListController::memberKey(const std::shared_ptr<chatsessions::ChatRoomMember>& member)
{
    // A member without an address gets an empty key, which removeMember treats as not listed.
    if (!member || !member->getJabberId())
        return QString();
    return member->getJabberId()->toString();
}

bool GroupChatMemberListController::isRealJidKnown(const std::shared_ptr<chatsessions::ChatRoomMember>& member) const
{
    if (!member || !member->getJabberId())
        return false;
    // Known when the member's lower-cased bare address differs from the room's. An occupant
    // address inside the room shares the room's bare address and counts as unknown. With no room
    // address set, every addressed member counts as known.
    return m_roomBareJid.isEmpty() || member->getJabberId()->getBareJabberId().toLower() != m_roomBareJid;
}

QStringList GroupChatMemberListController::keysOfBareJid(const QString& bareJid) const
{
    QStringList keys;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        // Matches on bare address ignoring case; occupant-only rows are skipped, so roster changes
        // never move them.
        auto member = it.value() ? it.value()->getMember() : nullptr;
        if (member && member->getJabberId()
            && member->getJabberId()->getBareJabberId().compare(bareJid, Qt::CaseInsensitive) == 0
            && isRealJidKnown(member))
            keys << it.key();
    }
    return keys;
}

void GroupChatMemberListController::addMember(std::shared_ptr<chatsessions::ChatRoomMember> member)
{
    if (!member || !member->getJabberId())
        return;
    // A member whose real address is unknown always gets the unknown row, whatever the roster
    // holds.
    auto contact = isRealJidKnown(member) ? roster::RosterManager::getInstance()->getContact(member->getJabberId())
                                          : nullptr;
    if (contact)
        addContactMemberItem(member);
    else
        addUnknownMemberItem(member);
}

void GroupChatMemberListController::insertRow(GroupChatItemController* row, const QString& key)
{
    // A member seen again (a nickname or presence change announced as a
    // join) keeps one row: the new row takes the old one's place.
    if (m_rows.contains(key))
        removeItem(key);
    // New rows go in before the last row, or at 0 in an empty list: with rows A and B, adding C
    // gives A, C, B.
    int at = m_list->count() - 1;
    if (at < 0)
        at = 0;
    m_list->insertItem(at, row->getWidgetItem());
    // As high as the row wants, as wide as the list.
    row->getWidgetItem()->setData(Qt::SizeHintRole, QSize(rowWidth(), row->getWidget()->sizeHint().height()));
    // The list shows the row widget in the item's place.
    m_list->setItemWidget(row->getWidgetItem(), row->getWidget());
    // Each new row becomes the selected one, and the previous selection is cleared.
    m_rows.insert(key, row);
    onGroupMemberClicked(row);
}

void GroupChatMemberListController::addContactMemberItem(std::shared_ptr<chatsessions::ChatRoomMember> member)
{
    if (!member || !member->getJabberId() || !m_list)
        return;
    auto* row = new GroupChatMemberItemController(member, this);
    insertRow(row, memberKey(member));
    // Later clicks reach the list through this signal; the first selection was made directly in
    // insertRow.
    connect(row, &GroupChatMemberItemController::notifyGroupMemberClicked, this,
            &GroupChatMemberListController::onGroupMemberClicked);
}

void GroupChatMemberListController::addUnknownMemberItem(std::shared_ptr<chatsessions::ChatRoomMember> member)
{
    if (!member || !member->getJabberId() || !m_list)
        return;
    auto* row = new GroupChatUnknownMemberController(member, this, isRealJidKnown(member));
    insertRow(row, memberKey(member));
    connect(row, &GroupChatUnknownMemberController::notifyGroupMemberClicked, this,
            &GroupChatMemberListController::onGroupMemberClicked);
    connect(row, &GroupChatUnknownMemberController::addUnknownMemberToRoster, this,
            &GroupChatMemberListController::onAddUnknownMemberToRoster, Qt::QueuedConnection);
}

std::shared_ptr<chatsessions::ChatRoomMember> GroupChatMemberListController::removeItem(const QString& key)
{
    // take removes the key as well, so removing the same key again returns null.
    GroupChatItemController* row = m_rows.take(key);
    if (!row)
        return nullptr;
    auto member = row->getMember();
    // The selection is cleared before the row can be deleted, so m_selected is not left pointing
    // at it.
    if (m_selected == row)
        m_selected = nullptr;
    QListWidgetItem* item = row->getWidgetItem();
    if (m_list && item) {
        // Taking the widget off the item deletes it later, and the row's
        // controller with it.
        QWidget* widget = m_list->itemWidget(item);
        m_list->removeItemWidget(item);
        // Out of sight at once, not only when the deferred delete runs.
        if (widget)
            widget->hide();
        // takeItem detaches the item from the list, and delete frees it.
        delete m_list->takeItem(m_list->row(item));
    }
    // The member is handed back so the caller can rebuild a row of the other kind.
    return member;
}

bool GroupChatMemberListController::removeMember(std::shared_ptr<chatsessions::ChatRoomMember> member)
{
    const QString key = memberKey(member);
    if (key.isEmpty() || !m_rows.contains(key))
        return false;
    removeItem(key);
    return true;
}

void GroupChatMemberListController::selectCurrentGroupChatMember(GroupChatItemController* row)
{
    m_selected = row;
    // Does not clear the previous row; onGroupMemberClicked does that first.
    row->setSelected(true);
}

void GroupChatMemberListController::deselectGroupMember(GroupChatItemController* row)
{
    if (row) {
        row->setSelected(false);
        row->setSelectedInactive(false);
    }
    m_selected = nullptr;
}

void GroupChatMemberListController::onGroupMemberClicked(GroupChatItemController* row)
{
    if (!row)
        return;
    if (m_selected)
        deselectGroupMember(m_selected);
    selectCurrentGroupChatMember(row);
}

int GroupChatMemberListController::rowWidth() const
{
    // The viewport width, but no less than RowMinimumWidth: with a minimum of 200, a 180-pixel
    // viewport gives 200 and a 300-pixel one gives 300.
    return std::max(RowMinimumWidth, m_viewport ? m_viewport->width() : 0);
}

void GroupChatMemberListController::fitRowsToList()
{
    const int width = rowWidth();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const QSize hint = item->sizeHint();
        // Only rows whose width differs are changed, and they keep their height.
        if (hint.width() != width)
            item->setSizeHint(QSize(width, hint.height()));
    }
}

bool GroupChatMemberListController::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is compared by the pointer kept at the start: while the
    // list is being destroyed its children still send events here, and the
    // list is no longer a scroll area to ask.
    if (event->type() == QEvent::Resize && m_list && watched == m_viewport)
        fitRowsToList();
    // When the window loses or regains activation, the selected row is marked inactive or active
    // again.
    if (watched == m_list && m_selected
        && (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate))
        m_selected->setSelectedInactive(!m_list->isActiveWindow());
    return QObject::eventFilter(watched, event);
}

void GroupChatMemberListController::onContactAdded(std::shared_ptr<roster::Contact> contact)
{
    if (!contact || !contact->getJabberId())
        return;
    // Each row with that bare address, one per resource, is rebuilt as a contact row from the
    // member that removeItem returns.
    for (const QString& key : keysOfBareJid(contact->getJabberId()->getBareJabberId())) {
        if (auto member = removeItem(key))
            addContactMemberItem(member);
    }
}

void GroupChatMemberListController::onSubscriptionAccepted(std::shared_ptr<roster::Contact> contact)
{
    // An accepted subscription is handled as an added contact.
    onContactAdded(std::move(contact));
}

void GroupChatMemberListController::onContactRemoved(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid)
        return;
    // Rows for the removed address turn back into unknown rows.
    for (const QString& key : keysOfBareJid(jid->getBareJabberId())) {
        if (auto member = removeItem(key))
            addUnknownMemberItem(member);
    }
}

void GroupChatMemberListController::onAddUnknownMemberToRoster(QString jid, QString nickname)
{
    // The first dialog asks the user to confirm, and is parented to the chat window.
    auto* dialog = new GroupChatAddContactDialog(m_window);
    auto* controller = new GroupChatAddContactDialogController(dialog, GroupChatAddContactDialogController::Confirmation,
                                                               jid, nickname);
    // Queued, so deleteSenderDialog runs after the dialog controller has finished emitting.
    connect(controller, &GroupChatAddContactDialogController::memberAdditionConfirmed, this,
            &GroupChatMemberListController::onMemberAdditionConfirmed, Qt::QueuedConnection);
    connect(controller, &GroupChatAddContactDialogController::memberAdditionCanceled, this,
            &GroupChatMemberListController::onMemberAdditionCancelled, Qt::QueuedConnection);
    dialog->show();
}

void GroupChatMemberListController::deleteSenderDialog()
{
    // sender() is the dialog controller that emitted, and its dialog widget is the one deleted.
    auto* controller = qobject_cast<GroupChatAddContactDialogController*>(sender());
    if (controller && controller->getWidget())
        delete controller->getWidget();
}

void GroupChatMemberListController::onMemberAdditionConfirmed(QString jid, QString nickname)
{
    deleteSenderDialog();
    // The second dialog reports that the request was sent; its answer deletes it in turn.
    auto* dialog = new GroupChatAddContactDialog(m_window);
    auto* controller = new GroupChatAddContactDialogController(
        dialog, GroupChatAddContactDialogController::NotifyRequestSent, jid, nickname);
    connect(controller, &GroupChatAddContactDialogController::addMemberRequestSent, this,
            &GroupChatMemberListController::onMemberAdditionRequested, Qt::QueuedConnection);
    dialog->show();
}

void GroupChatMemberListController::onMemberAdditionCancelled(QString, QString)
{
    deleteSenderDialog();
}

void GroupChatMemberListController::onMemberAdditionRequested(QString, QString)
{
    deleteSenderDialog();
}

} // namespace desktop_ui
