/*
 * Builds the profile body as a two-column table of labels and values, and fills it from either a
 * roster contact or a phone-book entry. For a contact, the rows are the username, the display name
 * and, when the profile has fields, gender, birthday, city, state and country. For an entry, the
 * rows are the non-empty names followed by the numbers, with the preferred number first and
 * starred. Profile, name, presence and entry signals redraw the table and emit updateGeometry.
 * Every redraw ends in fixSpaces, which sets the row heights and the widget's minimum height. The
 * load and unload methods add and remove the live connections, using UniqueConnection so that
 * repeated loads do not double them.
 */
#include "ui/profiles/profilebodywidget.h"

#include "internationalization/internationalization.h"
#include "object_library/jabberid.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "service_domains/serviceenums.h"
#include "shared_holders/contactbase.h"
#include "shared_holders/profilebase.h"
#include "ui/calls/phonehelper.h"
#include "ui/toolkit/countrycodelist.h"

#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpacerItem>
#include <QTableWidget>

namespace desktop_ui {

// This alignment is shared by every label cell that insertPair creates.
const Qt::Alignment ProfileBodyWidgetControllerBase::alignment = Qt::AlignRight | Qt::AlignTop;

namespace {
// All body labels are translated under one context.
QString bodyTr(const char* text)
{
    return QCoreApplication::translate("ProfileMainWindowClass", text);
}
} // namespace

// The body has a fixed width of 288 pixels and a height between 163 and 999. A default object name
// is set only when the widget has none.
void Ui_ProfileBodyWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("ProfileBodyWidget"));
    widget->resize(288, 192);
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    widget->setMinimumSize(288, 163);
    widget->setMaximumSize(288, 999);
    widget->setWindowTitle(QString());
    gridLayout = new QGridLayout(widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 8);
    tableWidget = new QTableWidget(widget);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setColumnCount(2);
    // These two rows are only a start; the controllers set the row count before each fill.
    tableWidget->setRowCount(2);
    tableWidget->setFrameShadow(QFrame::Plain);
    tableWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget->setAutoScroll(false);
    tableWidget->setAutoScrollMargin(0);
    // The table is display-only: cells cannot be edited or selected.
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setDropIndicatorShown(false);
    tableWidget->setDragDropOverwriteMode(false);
    tableWidget->setAlternatingRowColors(true);
    tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setShowGrid(false);
    tableWidget->setWordWrap(false);
    tableWidget->setCornerButtonEnabled(false);
    tableWidget->horizontalHeader()->setVisible(false);
    tableWidget->horizontalHeader()->setMinimumSectionSize(80);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->verticalHeader()->setVisible(false);
    // The minimum section size of 22 pixels is also the smallest row height that fixSpaces allows.
    tableWidget->verticalHeader()->setMinimumSectionSize(22);
    tableWidget->verticalHeader()->setDefaultSectionSize(22);
    gridLayout->addWidget(tableWidget, 0, 0);
}

ProfileBodyWidget::ProfileBodyWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
}

// Building with an entry fills nothing; loadPhoneData draws the rows. Making the view the parent
// ties the controller's lifetime to the view.
ProfileBodyWidgetControllerBase::ProfileBodyWidgetControllerBase(ProfileBodyWidget* view,
                                                                 std::shared_ptr<object_library::PhonebookEntry> entry)
    : m_view(view)
    , m_entry(std::move(entry))
{
    if (m_view)
        setParent(m_view);
}

ProfileBodyWidgetControllerBase::ProfileBodyWidgetControllerBase(ProfileBodyWidget* view,
                                                                 std::shared_ptr<object_library::JabberId> jid)
    : m_view(view)
{
    if (!m_view || !jid)
        return;
    setParent(m_view);
    // The contact comes from the roster. If none is found, setUpProfile and onContactUpdated both
    // return and the table stays empty.
    m_contact = roster::RosterManager::getInstance()->getContact(jid);
    setUpProfile();
    onContactUpdated();
}

ProfileBodyWidgetControllerBase::ProfileBodyWidgetControllerBase(ProfileBodyWidget* view,
                                                                 std::shared_ptr<shared::ContactBase> contact,
                                                                 QString name)
    : m_view(view)
    , m_name(std::move(name))
{
    // m_name is kept even when the constructor returns early.
    if (!m_view || !contact)
        return;
    m_contact = std::move(contact);
    setParent(m_view);
    setUpProfile();
    onContactUpdated();
}

void ProfileBodyWidgetControllerBase::setUpProfile()
{
    if (!m_contact)
        return;
    m_profile = m_contact->getProfile();
    if (!m_profile)
        return;
    // The connection is made before refreshNow, so a change the refresh reports is not missed.
    connect(m_profile.get(), &shared::ProfileBase::notifyProfileChanged, this,
            &ProfileBodyWidgetControllerBase::onProfileChanged);
    m_profile->refreshNow();
}

void ProfileBodyWidgetControllerBase::loadContactData()
{
    if (!m_profile || !m_contact)
        return;
    // UniqueConnection lets this run repeatedly without duplicate slots. Nothing is connected
    // until a profile exists.
    connect(m_contact.get(), &shared::ContactBase::notifyNameUpdated, this,
            &ProfileBodyWidgetControllerBase::onNameChangedSuccess, Qt::UniqueConnection);
    connect(m_contact.get(), &shared::ContactBase::notifyPresenceUpdated, this,
            &ProfileBodyWidgetControllerBase::onNameChangedSuccess, Qt::UniqueConnection);
}

void ProfileBodyWidgetControllerBase::unloadContactData()
{
    if (!m_contact)
        return;
    disconnect(m_contact.get(), &shared::ContactBase::notifyNameUpdated, this,
               &ProfileBodyWidgetControllerBase::onNameChangedSuccess);
    disconnect(m_contact.get(), &shared::ContactBase::notifyPresenceUpdated, this,
               &ProfileBodyWidgetControllerBase::onNameChangedSuccess);
}

void ProfileBodyWidgetControllerBase::loadPhoneData()
{
    if (!m_entry)
        return;
    // The rows are drawn once now, and afterwards on each entry update.
    onPhoneUpdated();
    connect(m_entry.get(), &object_library::PhonebookEntry::notifyPhonebookEntryUpdated, this,
            &ProfileBodyWidgetControllerBase::onPhoneUpdated, Qt::UniqueConnection);
}

void ProfileBodyWidgetControllerBase::unloadPhoneData()
{
    if (m_entry)
        disconnect(m_entry.get(), &object_library::PhonebookEntry::notifyPhonebookEntryUpdated, this,
                   &ProfileBodyWidgetControllerBase::onPhoneUpdated);
}

// A redraw can change the number of rows or their heights, so the owner is told to fit the
// geometry again.
void ProfileBodyWidgetControllerBase::onProfileChanged()
{
    onContactUpdated();
    Q_EMIT updateGeometry();
}

void ProfileBodyWidgetControllerBase::onNameChangedSuccess(const shared::ContactBase&)
{
    onContactUpdated();
    Q_EMIT updateGeometry();
}

void ProfileBodyWidgetControllerBase::initializetable()
{
    if (!m_view)
        return;
    // Stretching is switched off before a fill; fixSpaces decides afresh whether to stretch the
    // last column and the last row.
    m_view->tableWidget->horizontalHeader()->setStretchLastSection(false);
    m_view->tableWidget->verticalHeader()->setStretchLastSection(false);
    m_view->tableWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Each call makes a new label and value container. setCellWidget deletes the widget it replaces in
// that cell.
void ProfileBodyWidgetControllerBase::insertPair(QString label, QString value, int row, bool starred)
{
    if (!m_view)
        return;
    auto* type = new QLabel(m_view);
    type->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    type->setAlignment(alignment);
    type->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
    // The properties typeLabel, numberLabel and starLabel let style sheets select these labels.
    type->setProperty("typeLabel", true);
    type->setText(label);

    auto* container = new QWidget(m_view);
    auto* layout = new QHBoxLayout(container);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* number = new QLabel(container);
    number->setObjectName(QStringLiteral("lblValue"));
    number->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    number->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
    number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    number->setWordWrap(true);
    number->setProperty("numberLabel", true);
    // Profile values and phone-book names are other people's texts.
    number->setTextFormat(Qt::PlainText);
    number->setText(value);
    // At the top of its row, as the label beside it is.
    layout->addWidget(number, 0, Qt::AlignTop);
    // The star follows the number, and the expanding spacer keeps both pushed to the left.
    if (starred) {
        auto* star = new QLabel(container);
        star->setObjectName(QStringLiteral("lblStar"));
        star->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        star->setProperty("starLabel", true);
        layout->addWidget(star);
        star->show();
        layout->addItem(new QSpacerItem(3, 3, QSizePolicy::Expanding, QSizePolicy::Fixed));
    }
    // The style sheet's fonts and spaces before the table measures the
    // columns for them.
    type->ensurePolished();
    number->ensurePolished();
    m_view->tableWidget->setCellWidget(row, 0, type);
    m_view->tableWidget->setCellWidget(row, 1, container);
    // This height is provisional; fixSpaces later sets each row's final height.
    m_view->tableWidget->resizeRowToContents(row);
    m_view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ProfileBodyWidgetControllerBase::insertPhoneNumber(const std::shared_ptr<object_library::PhonebookNumber>& number,
                                                        int row, bool starred)
{
    if (!number)
        return;
    // The label is the phone type's description followed by ": ". For example, a type described as
    // "Mobile" gives "Mobile: ".
    insertPair(PhoneHelper::getInstance()->getDescription(static_cast<unsigned int>(number->getPhoneType()))
                   + QStringLiteral(": "),
               number->getPhoneNumber(), row, starred);
}

void ProfileBodyWidgetControllerBase::onContactUpdated()
{
    if (!m_contact || !m_profile || !m_view)
        return;
    initializetable();
    // Room is made for the seven pairs below, whether or not the profile has fields.
    m_view->tableWidget->setRowCount(7);
    int row = 0;
    const auto kind = m_contact->getGateway().getValue();
    // The username row is left out for the two gateways tested here.
    if (kind != shared::FACEBOOK_GATEWAY && kind != shared::FB_GATEWAY) {
        QString user;
        const auto jid = m_contact->getJabberId();
        // Without a jid, the contact's name stands in the username row.
        if (!jid) {
            user = m_contact->getName();
        } else {
            const auto domainKind = shared::ServiceEnums::getInstance()->getGatewayFromDomain(jid->getDomain());
            // For these two domain gateways only the jid's node is shown; any other domain shows
            // the friendly jid.
            if (domainKind == shared::VELMORA_GATEWAY || domainKind == shared::ICQ_GATEWAY)
                user = jid->getNode();
            else
                user = jid->getFriendlyJid();
        }
        insertPair(bodyTr("Username:"), user, row++, false);
    }
    insertPair(bodyTr("Display name:"), m_contact->getName(), row++, false);
    const QMap<QString, QString> fields = m_profile->getAllFields();
    if (!fields.isEmpty()) {
        insertPair(bodyTr("Gender:"), GenderList::getInstance()->getGenderName(fields.value(QStringLiteral("gender"))).name,
                   row++, false);
        QString birthday;
        const QString day = fields.value(QStringLiteral("birth_dayofmonth"));
        const QString month = fields.value(QStringLiteral("birth_month"));
        const QString year = fields.value(QStringLiteral("birth_year"));
        // The birthday is shown only when all three parts are present and form a valid date. For
        // example, day 31, month 2, year 2000 is not a valid date, so the Birthday row is inserted
        // with an empty value.
        if (!day.isEmpty() && !month.isEmpty() && !year.isEmpty()) {
            const QDate date(year.toInt(), month.toInt(), day.toInt());
            if (date.isValid())
                birthday = date.toString(internationalization::International::getInstance()->getDateFormat());
        }
        insertPair(bodyTr("Birthday:"), birthday, row++, false);
        insertPair(bodyTr("City:"), fields.value(QStringLiteral("locality")), row++, false);
        insertPair(bodyTr("State:"), fields.value(QStringLiteral("region")), row++, false);
        insertPair(bodyTr("Country:"), fields.value(QStringLiteral("country")), row++, false);
    }
    fixSpaces();
}

void ProfileBodyWidgetControllerBase::onPhoneUpdated()
{
    if (!m_entry || !m_view)
        return;
    initializetable();
    m_view->tableWidget->setRowCount(2);
    int row = 0;
    if (!m_entry->getFirstName().isEmpty())
        insertPair(bodyTr("First name:"), m_entry->getFirstName(), row++, false);
    if (!m_entry->getLastName().isEmpty())
        insertPair(bodyTr("Last name:"), m_entry->getLastName(), row++, false);
    const auto numbers = m_entry->getPhonebookNumbers();
    // The row count becomes the names plus the numbers. For example, one name and three numbers
    // give 1 + 3 = 4 rows.
    m_view->tableWidget->setRowCount(numbers.size() + row);
    const auto preferred = m_entry->getPreferedPhoneNumber();
    // The preferred number takes the next row and is starred only when there is more than one
    // number; the loop then skips it by pointer comparison.
    if (preferred)
        insertPhoneNumber(preferred, row++, numbers.size() > 1);
    for (const auto& number : numbers)
        if (number != preferred)
            insertPhoneNumber(number, row++, false);
    fixSpaces();
}

void ProfileBodyWidgetControllerBase::fixSpaces()
{
    if (!m_view)
        return;
    QTableWidget* table = m_view->tableWidget;
    bool stretchLast = false;
    // An odd row count of at most 6 gets one empty row, which stretches to fill. For example, 3
    // rows become 4, while 7 stay at 7.
    if (table->rowCount() % 2 == 1 && table->rowCount() <= 6) {
        table->setRowCount(table->rowCount() + 1);
        stretchLast = true;
    }
    table->resizeColumnsToContents();
    // The value column stretches only when both columns together are narrower than maximumWidht.
    if (table->columnWidth(0) + table->columnWidth(1) < maximumWidht)
        table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setStretchLastSection(stretchLast);
    // Each value container is capped at the width left beside the label column, so a wrapped value
    // reports its height for that width.
    const int valueWidth = maximumWidht - table->columnWidth(0);
    const int base = table->verticalHeader()->minimumSectionSize();
    int total = bodyBorder;
    // Only the first 10 rows are measured, starting from bodyBorder. A container with no
    // height-for-width answers -1, which falls below base, so such a row keeps the base height.
    for (int row = 0; row < table->rowCount() && row < 10; ++row) {
        int height = base;
        if (QWidget* container = table->cellWidget(row, 1)) {
            container->setMaximumWidth(valueWidth);
            container->adjustSize();
            const int needed = container->heightForWidth(valueWidth);
            if (needed > base)
                height = needed;
        }
        table->setRowHeight(row, height);
        total += height;
    }
    // The minimum height is never below minimunHeight. For example, four rows of 22 pixels ask for
    // bodyBorder + 88.
    m_view->setMinimumHeight(qMax(static_cast<int>(minimunHeight), total));
    // Rows past the tenth are not measured, so the vertical scroll bar is turned on to reach them.
    if (table->rowCount() > 10)
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->updateGeometry();
}

} // namespace desktop_ui
