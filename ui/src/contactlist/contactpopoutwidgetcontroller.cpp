/*
 * Fills the hover card for the item under the pointer and reacts to its buttons. For a contact,
 * showItem hands the contact to the status controller, shows Chat and Call by capability and fixes
 * the contact height. For a phone-book entry it rebuilds one row per number and sizes the card to
 * the row count. It also starts a rate timer whose tick asks each number without a rate for one,
 * and the rows are rebuilt when a rate arrives. changeSide moves More and the spacers. The derived
 * controller adds the More menu and a short timer that repolishes the whole tree. m_item and
 * m_shownNumbers are what clicks go by.
 */
#include "ui/contactlist/contactpopoutwidgetcontroller.h"

#include "ui/chat/chatwindowcontroller.h"
#include "ui/toolkit/clickablelabel.h"
#include "ui/contactlist/contactlistitembase.h"
#include "ui/contactlist/contactlistopeners.h"
#include "ui/cards/contactstatusinformationwidgetcontroller.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/phonehelper.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/velmoraouthelper.h"

#include "logging/logmanager.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "roster/contact.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QTimerEvent>

namespace desktop_ui {

namespace {

// Capability bits of a contact that the card's buttons need.
constexpr unsigned long CHAT_CAPABILITY = 0x1;
constexpr unsigned long CALL_CAPABILITY = 0x8;

// Menu action types the More menu leaves out: the card's own buttons.
const SafeMenu::ActionType CHAT_ACTION = SafeMenu::ACTION_CHAT;
const SafeMenu::ActionType CALL_ACTION = SafeMenu::ACTION_CALL;

// The sizes of the card on this platform.
constexpr int NAME_WIDTH = 225;
// These replace the form's own limits of 320 wide by 119 to 230 high; the derived constructor
// fixes the card at 322 by 134.
constexpr int CONTACT_HEIGHT = 134;
constexpr int POPOUT_WIDTH = 322;
constexpr int PHONE_BASE_HEIGHT = 81;
constexpr int PHONE_ROW_HEIGHT = 18;

// Header heights that setCompactMode pins for compact and normal mode.
constexpr int COMPACT_HEADER_HEIGHT = 40;
constexpr int NORMAL_HEADER_HEIGHT = 36;

// A null item yields 0 instead of a call through a null pointer.
int itemType(const std::shared_ptr<ContactListItemBase>& item)
{
    return item ? item->data(TYPE_ROLE).toInt() : 0;
}

// Button texts show "&" as a mnemonic marker; a number shows as it is.
QString literalButtonText(QString text)
{
    // For example, "A&B" becomes "A&&B", which the button draws as "A&B" with no underlined
    // letter.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Plain text, so entry data with markup shows literally rather than as rich text.
QLabel* plainLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// Deletes every widget of the layout, also inside nested layouts, then its
// items and the layout itself. The widgets go later: a row's button may be
// the sender of the signal that led here.
void clearLayout(QLayout* layout)
{
    if (!layout)
        return;
    // takeAt(0) empties the layout from the front until it returns null. Nested layouts are
    // cleared before their item is deleted. hide and setParent take each widget out of view at
    // once, while deleteLater waits for the event loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

} // namespace

const char* const ContactPopoutWidgetControllerBase::NUMBER_INDEX_PROPERTY = "numberIndex";

// With a null widget the constructor logs, returns and makes no connections, so m_widget stays
// null. Every method then checks it. The changeSide call here runs the base version even when
// building the derived controller, because a constructor only dispatches to its own class.
ContactPopoutWidgetControllerBase::ContactPopoutWidgetControllerBase(ContactPopoutWidget* widget)
{
    LOG_ENTRY(MEMORY) << "ContactPopoutWidgetControllerBase(ContactPopoutWidget*)";
    if (!widget) {
        LOG_ENTRY(ERROR) << "ContactPopoutWidgetControllerBase: Widget was null";
        return;
    }
    m_widget = widget;
    changeSide(false);
    m_rateTimerId = -1;
    connect(widget->btnCall, &QPushButton::clicked, this, &ContactPopoutWidgetControllerBase::onCallClicked);
    connect(widget->btnChat, &QPushButton::clicked, this, &ContactPopoutWidgetControllerBase::onChatClicked);
    connect(widget->lblPhoneAvatar, &ClickableLabel::clicked, this,
            &ContactPopoutWidgetControllerBase::onPhoneAvatarClicked);
}

// After the popout window has deleted the card, the QPointer reads null and the delete does
// nothing.
ContactPopoutWidgetControllerBase::~ContactPopoutWidgetControllerBase()
{
    LOG_ENTRY(MEMORY) << "~ContactPopoutWidgetControllerBase()";
    stopRateTimer();
    delete m_widget.data();
}

QWidget* ContactPopoutWidgetControllerBase::getWidget() const
{
    return m_widget;
}

bool ContactPopoutWidgetControllerBase::isUnderMouse() const
{
    // Without a card it reports false.
    return m_widget && m_widget->underMouse();
}

bool ContactPopoutWidgetControllerBase::needToKeepShowingPopout() const
{
    return isUnderMouse();
}

int ContactPopoutWidgetControllerBase::getContactPopoutHeight() const
{
    // For a contents rectangle 134 high this gives 122; with no card it gives 0.
    return m_widget ? m_widget->contentsRect().height() - 12 : 0;
}

void ContactPopoutWidgetControllerBase::stopRateTimer()
{
    // The id is reset whether or not a timer ran, so a second call does nothing.
    if (m_rateTimerId != -1)
        killTimer(m_rateTimerId);
    m_rateTimerId = -1;
}

void ContactPopoutWidgetControllerBase::reapplyStyle(QWidget* widget, bool withChildren)
{
    if (!widget)
        return;
    QList<QWidget*> widgets{widget};
    if (withChildren)
        widgets << widget->findChildren<QWidget*>();
    // Each widget is unpolished before it is polished, so its cached style is dropped and the
    // rules are read again with the current property values. update then schedules the repaint.
    for (QWidget* each : std::as_const(widgets)) {
        QStyle* style = each->style();
        style->unpolish(each);
        style->polish(each);
        each->update();
    }
}

// A null item or a missing card leaves the previous item in place. Any rate timer left over from
// an earlier entry is stopped before the new item is shown.
void ContactPopoutWidgetControllerBase::showItem(std::shared_ptr<ContactListItemBase> item)
{
    if (!m_widget || !item)
        return;
    m_item = std::move(item);
    stopRateTimer();
    // Every other type, an unknown one included, takes the phone-book branch below.
    if (itemType(m_item) == CONTACT_ITEM_TYPE) {
        if (m_widget->stackPage->currentWidget() != m_widget->pageContact)
            m_widget->stackPage->setCurrentWidget(m_widget->pageContact);
        const auto contact = m_item->getContact();
        if (m_contactStatusController)
            m_contactStatusController->showContact(contact);
        updateContactData(contact);
        changeContactPopoutHeight();
        return;
    }
    m_widget->stackPage->setCurrentWidget(m_widget->pagePhone);
    updatePhoneData(m_item->getPhonebookEntry());
    // Rates are not asked for at once; the first timer tick does that, after the rows exist.
    m_rateTimerId = startTimer(m_rateInterval);
}

void ContactPopoutWidgetControllerBase::updateContactData(const std::shared_ptr<roster::Contact>& contact)
{
    if (!m_widget)
        return;
    // A null contact hides both Call and Chat.
    m_widget->btnCall->setVisible(contact && contact->hasCapability(CALL_CAPABILITY));
    m_widget->btnChat->setVisible(contact && contact->hasCapability(CHAT_CAPABILITY));
}

void ContactPopoutWidgetControllerBase::changeContactPopoutHeight()
{
    if (!m_widget)
        return;
    // Equal minimum and maximum sizes fix the card, so the popout window cannot stretch it.
    m_widget->setMinimumSize(m_popoutWidth, m_contactHeight);
    m_widget->setMaximumSize(m_popoutWidth, m_contactHeight);
    m_widget->resize(m_popoutWidth, m_contactHeight);
}

void ContactPopoutWidgetControllerBase::changePhoneContactPopoutHeight(int numbers)
{
    if (!m_widget)
        return;
    // With the derived controller's sizes: 1 number gives 18 + 81 = 99, raised to 134. 3 numbers
    // give 135, which is kept. 13 numbers give 315, which is cut to m_maxHeight, 300.
    int height = numbers * m_phoneRowHeight + m_phoneBaseHeight;
    if (height < m_contactHeight)
        height = m_contactHeight;
    else
        height = qMin(height, m_maxHeight);
    m_widget->setMinimumSize(m_popoutWidth, height);
    m_widget->setMaximumSize(m_popoutWidth, height);
    m_widget->resize(m_popoutWidth, height);
    m_widget->updateGeometry();
}

// The old layout is deleted after it is cleared, so updatePhoneData can install a fresh grid; a
// widget takes no second layout while it still has one. Only updatePhoneData calls this, after
// checking the card.
void ContactPopoutWidgetControllerBase::removeNumberRows()
{
    QLayout* layout = m_widget->frmPhones->layout();
    clearLayout(layout);
    delete layout;
    m_shownNumbers.clear();
}

void ContactPopoutWidgetControllerBase::updatePhoneData(const std::shared_ptr<object_library::PhonebookEntry>& entry)
{
    if (!m_widget || !entry)
        return;
    // A phone-book entry can be called but not chatted with.
    m_widget->btnCall->show();
    m_widget->btnChat->hide();
    // The frame stays hidden while its rows are torn down and rebuilt, and is shown again at the
    // end.
    m_widget->frmPhones->hide();
    removeNumberRows();

    auto* grid = new QGridLayout(m_widget->frmPhones);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);

    const auto preferred = entry->getPreferedPhoneNumber();
    const auto numbers = entry->getPhonebookNumbers();
    // Decides whether column 1 of the grid holds a rate label for each row.
    const bool withRates = VelmoraOutHelper::getInstance()->isVelmoraOut();
    for (int row = 0; row < numbers.size(); ++row) {
        const auto& number = numbers.at(row);
        // Added before the null check, so position i in m_shownNumbers always matches row i and
        // list position i. A null number leaves its row empty.
        m_shownNumbers << number;
        if (!number)
            continue;
        // Compares pointers, so the preferred mark goes to that very number object, not to an
        // equal number string.
        const bool checked = number == preferred;
        auto* line = new QHBoxLayout();
        line->setSpacing(6);

        QLabel* type = plainLabel(m_widget->frmPhones, PhoneHelper::getInstance()->getDescription(number->getPhoneType()));
        // Dynamic properties the style sheet selects on; checked marks the preferred number's
        // labels.
        type->setProperty("checked", checked);
        type->setProperty("numberLabel", true);
        line->addWidget(type);

        auto* button = new QPushButton(literalButtonText(number->getPhoneNumber()), m_widget->frmPhones);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        button->setProperty("numberButton", true);
        // The row index is stored on the button so that onPhoneNumberClicked can find the number.
        button->setProperty(NUMBER_INDEX_PROPERTY, row);
        connect(button, &QPushButton::clicked, this, &ContactPopoutWidgetControllerBase::onPhoneNumberClicked);
        line->addWidget(button);

        // The star appears only when there is a choice, and shows on the preferred number.
        if (numbers.size() > 1) {
            auto* star = new QLabel(m_widget->frmPhones);
            star->setProperty("starLabel", true);
            star->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            star->setVisible(checked);
            line->addWidget(star);
        }
        // The expanding spacer pushes the label, button and star to the left.
        line->addItem(new QSpacerItem(3, 3, QSizePolicy::Expanding, QSizePolicy::Minimum));
        grid->addLayout(line, row, 0);

        if (withRates) {
            QLabel* rate = plainLabel(m_widget->frmPhones,
                                      number->getRateRetrieved() ? getRateString(*number) : QString());
            rate->setProperty("checked", checked);
            rate->setProperty("rateLabel", true);
            rate->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
            grid->addWidget(rate, row, 1);
        }
    }
    // The count includes null numbers, which take height but show nothing.
    changePhoneContactPopoutHeight(static_cast<int>(numbers.size()));

    QLabel* name = m_widget->lblPhoneEntryName;
    int width = m_nameWidth;
    // With m_nameWidth at the base default of 0, the label's current width minus 10 is used. With
    // 225, the label is fixed at 235 and the text is cut to 225.
    if (width <= 0)
        width = name->width() - 10;
    name->setFixedWidth(width + 10);
    // Cut in the font the label draws it in (the style sheet's, bold and
    // larger than the card's own), so that the name fits its width.
    name->ensurePolished();
    name->setText(DisplayToolKit::getInstance()->elidedText(entry->getName(), width, name->font()));
    m_widget->frmPhones->show();
}

QString ContactPopoutWidgetControllerBase::getRateString(const object_library::PhonebookNumber& number)
{
    // A call rate of 125 becomes 1.25, which shows after the currency with two decimals.
    const double rate = number.getCallRate() / 100.0;
    if (number.getCurrency().isEmpty())
        return QStringLiteral(" ");
    return QCoreApplication::translate("ContactPopoutWidget", "%1%2/m")
        .arg(number.getCurrency(), QString::number(rate, 'f', 2));
}

void ContactPopoutWidgetControllerBase::changeSide(bool left)
{
    // m_left is stored before the card check, so isLeftSide reports the requested side even
    // without a card.
    m_left = left;
    if (!m_widget)
        return;
    // Only the holder on the chosen side is visible.
    m_widget->wdgSpacerLeft->setVisible(left);
    m_widget->wdgSpacerRight->setVisible(!left);
    setButtonsSideProperty(left ? QStringLiteral("left") : QStringLiteral("right"));
}

void ContactPopoutWidgetControllerBase::setButtonsSideProperty(QString side)
{
    if (!m_widget)
        return;
    // Chat and Call each get the side property and a repolish, so side-specific style rules apply.
    for (QPushButton* button : {m_widget->btnCall, m_widget->btnChat}) {
        button->setProperty("side", side);
        reapplyStyle(button);
    }
}

void ContactPopoutWidgetControllerBase::setCompactMode(bool compact)
{
    if (!m_widget)
        return;
    // Compact mode pins the header at 40, normal mode at 36. The property is set on the header and
    // the stack for style rules, then both are repolished.
    const int height = compact ? COMPACT_HEADER_HEIGHT : NORMAL_HEADER_HEIGHT;
    m_widget->wdgHeader->setMinimumHeight(height);
    m_widget->wdgHeader->setMaximumHeight(height);
    m_widget->wdgHeader->setProperty("CompactMode", compact);
    m_widget->stackPage->setProperty("CompactMode", compact);
    reapplyStyle(m_widget->wdgHeader);
    reapplyStyle(m_widget->stackPage);
}

void ContactPopoutWidgetControllerBase::timerEvent(QTimerEvent*)
{
    // The rate timer is stopped first, so it never ticks twice. Any timer event that reaches the
    // base runs this code.
    stopRateTimer();
    // Only a phone-book entry has rates to fetch.
    if (itemType(m_item) != PHONE_ITEM_TYPE)
        return;
    const auto entry = m_item->getPhonebookEntry();
    if (!entry)
        return;
    for (const auto& number : entry->getPhonebookNumbers()) {
        if (!number || number->getRateRetrieved())
            continue;
        // One subscription per number, however often the entry is shown.
        connect(number.get(), &object_library::PhonebookNumber::notifyRateUpdated, this,
                &ContactPopoutWidgetControllerBase::onRateRefreshed, Qt::UniqueConnection);
        // Each rate that arrives comes back through notifyRateUpdated and leads to
        // onRateRefreshed.
        number->retrieveRate();
    }
}

void ContactPopoutWidgetControllerBase::onRateRefreshed()
{
    if (!m_item)
        return;
    // All rows are rebuilt from the current item's entry, whichever number sent the signal.
    if (const auto entry = m_item->getPhonebookEntry())
        updatePhoneData(entry);
}

void ContactPopoutWidgetControllerBase::onChatClicked()
{
    // Chat only applies to a roster contact with a contact object.
    if (itemType(m_item) != CONTACT_ITEM_TYPE)
        return;
    const auto contact = m_item->getContact();
    if (!contact)
        return;
    ChatWindowController::getInstance()->ShowSimpleChatDialog(contact->getJabberId(), true, false);
    // The card closes once the chat dialog is opened.
    contact_list_openers::hidePopout(this);
}

void ContactPopoutWidgetControllerBase::onCallClicked()
{
    if (!m_item)
        return;
    if (itemType(m_item) == CONTACT_ITEM_TYPE) {
        const auto contact = m_item->getContact();
        if (!contact)
            return;
        CallWindowManager::getInstance()->startNewSingleCall(contact);
        contact_list_openers::hidePopout(this);
        return;
    }
    // For a phone-book entry the call starts without a chosen number, and the card stays open.
    if (const auto entry = m_item->getPhonebookEntry())
        OpenWindowsController::getInstance()->startSipCall(entry);
}

void ContactPopoutWidgetControllerBase::onPhoneNumberClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button || !m_item)
        return;
    const auto entry = m_item->getPhonebookEntry();
    if (!entry)
        return;
    // The button's place, not its text, names the number: the same text may
    // stand twice, and the text may have been changed.
    bool ok = false;
    const int index = button->property(NUMBER_INDEX_PROPERTY).toInt(&ok);
    const auto numbers = entry->getPhonebookNumbers();
    // The index must fall inside both the entry's current list and the list the rows were built
    // from.
    if (!ok || index < 0 || index >= numbers.size() || index >= m_shownNumbers.size())
        return;
    // For example, rows built for [A, B] while the entry now holds [A, C]: clicking row 1 finds C,
    // which is not B, so nothing is called.
    const auto number = numbers.at(index);
    // The entry changed since the rows were built: call nothing.
    if (!number || number != m_shownNumbers.at(index).lock())
        return;
    OpenWindowsController::getInstance()->startSipCall(entry, number);
}

// A click on the picture opens the entry's preview, if the current item has an entry.
void ContactPopoutWidgetControllerBase::onPhoneAvatarClicked()
{
    if (!m_item)
        return;
    if (const auto entry = m_item->getPhonebookEntry())
        OpenWindowsController::getInstance()->OpenPreviewPhonebookEntry(entry);
}

// With a null card the constructor stops here, so the sizes stay 0 and there is no status
// controller.
ContactPopoutWidgetController::ContactPopoutWidgetController(ContactPopoutWidget* widget)
    : ContactPopoutWidgetControllerBase(widget)
{
    m_styleTimerId = -1;
    if (!m_widget)
        return;
    initializeContactStatusController();
    m_nameWidth = NAME_WIDTH;
    m_contactHeight = CONTACT_HEIGHT;
    m_popoutWidth = POPOUT_WIDTH;
    m_phoneBaseHeight = PHONE_BASE_HEIGHT;
    m_phoneRowHeight = PHONE_ROW_HEIGHT;
    // The card is fixed at 322 by 134 until showItem resizes it.
    m_widget->setMinimumSize(POPOUT_WIDTH, CONTACT_HEIGHT);
    m_widget->setMaximumSize(POPOUT_WIDTH, CONTACT_HEIGHT);
    // The base placed Chat and Call only; More goes to its holder as well.
    changeSide(m_left);
}

ContactPopoutWidgetController::~ContactPopoutWidgetController()
{
    // A pending style timer is killed, so no tick is queued for this object after it is destroyed.
    if (m_styleTimerId != -1)
        killTimer(m_styleTimerId);
    // The menu is released before the card (the base deletes it).
    m_moreMenu.reset();
}

void ContactPopoutWidgetController::initializeContactStatusController()
{
    // The status controller drives the contactStatus panel built by the form.
    if (m_widget)
        m_contactStatusController = new ContactStatusInformationWidgetController(this, m_widget->contactStatus, true);
}

void ContactPopoutWidgetController::setButtonsSideProperty(QString side)
{
    ContactPopoutWidgetControllerBase::setButtonsSideProperty(side);
    if (!m_widget)
        return;
    // More gets the same side property and a repolish as Chat and Call.
    m_widget->btnMore->setProperty("side", side);
    reapplyStyle(m_widget->btnMore);
}

void ContactPopoutWidgetController::changeSide(bool left)
{
    ContactPopoutWidgetControllerBase::changeSide(left);
    if (!m_widget)
        return;
    QWidget* holder = left ? m_widget->wdgSpacerLeft : m_widget->wdgSpacerRight;
    QWidget* other = left ? m_widget->wdgSpacerRight : m_widget->wdgSpacerLeft;
    // More is taken out of the other holder's layout first, so that layout keeps no item pointing
    // at it.
    if (other->layout())
        other->layout()->removeWidget(m_widget->btnMore);
    if (m_widget->btnMore->parentWidget() != holder)
        m_widget->btnMore->setParent(holder);
    // More is added only when it is missing, so calling this again with the same side does not add
    // it twice.
    if (holder->layout()->indexOf(m_widget->btnMore) < 0)
        holder->layout()->addWidget(m_widget->btnMore);
    m_widget->btnMore->show();
    // The spacer between More and Chat/Call takes the free room, so that
    // Chat and Call sit at the edge next to the main window.
    QSpacerItem* inner = left ? m_widget->horizontalSpacerLeft : m_widget->horizontalSpacerRight;
    QSpacerItem* outer = left ? m_widget->horizontalSpacerRight : m_widget->horizontalSpacerLeft;
    inner->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    outer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // changeSize alone does not rearrange the layout; invalidate makes the header lay out again
    // with the new policies.
    m_widget->horizontalLayout_2->invalidate();
}

void ContactPopoutWidgetController::showItem(std::shared_ptr<ContactListItemBase> item)
{
    ContactPopoutWidgetControllerBase::showItem(std::move(item));
    // The timer starts only when none is pending, so several showItem calls within one interval
    // share one repolish.
    if (m_styleTimerId == -1)
        m_styleTimerId = startTimer(m_styleInterval);
    // With no item, no More menu is built and an error is logged.
    if (m_item && m_widget && m_widget->btnMore) {
        m_widget->lblPhoneAvatar->setCursor(Qt::PointingHandCursor);
        setMoreMenu();
    } else {
        LOG_ENTRY(ERROR) << "showItem" << ": needed objects are null";
    }
}

void ContactPopoutWidgetController::setMoreMenu()
{
    // The item is asked for a menu built for btnMore. A menu that is not a SafeMenu ends up as
    // null.
    QSharedPointer<QMenu> menu = m_item->getMenu(m_widget->btnMore);
    QSharedPointer<SafeMenu> safeMenu = menu.dynamicCast<SafeMenu>();
    // The button lets go of the old menu before m_moreMenu is replaced, because that replacement
    // may release the old menu.
    m_widget->btnMore->setMenu(nullptr);
    m_moreMenu = safeMenu;
    // With no SafeMenu, More stays without a menu.
    if (!m_moreMenu) {
        LOG_ENTRY(ERROR) << "setMoreMenu" << ": moreMenu is null";
        return;
    }
    // The menu lives as long as this controller holds it, not as long as the
    // button: the main window may delete the card before the controller.
    m_moreMenu->setParent(nullptr, m_moreMenu->windowFlags());
    m_moreMenu->remAction(CALL_ACTION);
    m_moreMenu->remAction(CHAT_ACTION);
    m_widget->btnMore->setMenu(m_moreMenu.data());
}

bool ContactPopoutWidgetController::needToKeepShowingPopout() const
{
    // The card also stays up while the More menu is open, since the pointer has then left the card
    // for the menu.
    return ContactPopoutWidgetControllerBase::needToKeepShowingPopout() || (m_moreMenu && m_moreMenu->isVisible());
}

void ContactPopoutWidgetController::timerEvent(QTimerEvent* event)
{
    // The style timer fires once: it is killed, its id is cleared and the whole tree is
    // repolished.
    if (m_widget && event->timerId() == m_styleTimerId) {
        killTimer(m_styleTimerId);
        m_styleTimerId = -1;
        reapplyStyle(m_widget, true);
    }
    // Every timer event is passed on to the base, which handles the rate timer.
    ContactPopoutWidgetControllerBase::timerEvent(event);
}

} // namespace desktop_ui
