/*
 * Implements a number entry: a flag combo that picks the country, and an editable number combo
 * whose popup lists recent SIP calls. All instances share one static country model built on first
 * use, and FlagDetection learns each country together with its model row, so a detected country
 * maps straight to a combo index. Typing runs flag detection and moves the country combo, and
 * picking a country rewrites the number's international start and dial prefix. Each handler drops
 * the other's connection while it writes, so neither triggers the other. Call history loads when
 * the session is established and is cleared when it ends; a default country then comes from the
 * last call, the user's phone number, the profile's country and finally the platform's country.
 */
#include "ui/calls/phonenumberentrywidget.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "account_manager/phonenumber.h"
#include "account_manager/writableprofile.h"
#include "internationalization/internationalization.h"
#include "logging/logmanager.h"
#include "object_library/callhistoryentrydata.h"
#include "persistence/callhistorycontainer.h"
#include "persistence/persistencemanager.h"
#include "session_manager/sessionmanager.h"
#include "ui/calls/flagdetection.h"
#include "ui/calls/phonehelper.h"
#include "ui/linux/platform.h"
#include "ui/toolkit/hideablepopupcombobox.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/toolkit/validator.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace desktop_ui {

// Filled by the first fillCountryList and reused after that. For r of 1 and up, model row r holds
// s_countryList[r-1], because row 0 is the no-country row.
QList<CountryCodeList::Country> PhoneNumberEntryWidget::s_countryList;
// Created once without a parent and set on every instance's country combo, so a change to it shows
// in all entries.
QStandardItemModel* PhoneNumberEntryWidget::s_flagListComboModel = nullptr;

namespace {

const QString flagFolder = QStringLiteral(":/call/countryflags/");
// Right and vertically centred.
constexpr int prefixAlignment = Qt::AlignRight | Qt::AlignVCenter;
constexpr int popupRowHeight = 20;

QIcon entryFlagIcon(const QString& name)
{
    // A country without a flag image falls back to the "default" pixmap.
    QPixmap flag = ImageGenerator::getInstance()->GetPixmap(name, flagFolder);
    if (flag.isNull())
        flag = ImageGenerator::getInstance()->GetPixmap(QStringLiteral("default"), flagFolder);
    return QIcon(flag);
}

QString entryTranslate(const char* text)
{
    // Strings are looked up under the "CallWindowClass" translation context.
    return QCoreApplication::translate("CallWindowClass", text);
}

} // namespace

// The frame on the right of the number combo is shown only while the number popup is off (see
// enableNumberPopup).
void Ui_phoneNumberEntryWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("phoneNumberEntryWidget"));
    widget->resize(230, 22);
    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    frmCombos = new QFrame(widget);
    frmCombos->setObjectName(QStringLiteral("frmCombos"));
    frmCombos->setFrameShape(QFrame::NoFrame);
    frmCombos->setFrameShadow(QFrame::Plain);
    hlayCombos = new QHBoxLayout(frmCombos);
    hlayCombos->setObjectName(QStringLiteral("hlayCombos"));
    hlayCombos->setSpacing(0);
    hlayCombos->setContentsMargins(0, 0, 0, 0);
    cmbCountry = new HideablePopupComboBox(frmCombos);
    cmbCountry->setObjectName(QStringLiteral("cmbCountry"));
    cmbCountry->setFocusPolicy(Qt::TabFocus);
    hlayCombos->addWidget(cmbCountry);
    cmbNumber = new HideablePopupComboBox(frmCombos);
    cmbNumber->setObjectName(QStringLiteral("cmbNumber"));
    cmbNumber->setEditable(true);
    cmbNumber->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hlayCombos->addWidget(cmbNumber);
    frmCmbNumerRight = new QFrame(frmCombos);
    frmCmbNumerRight->setObjectName(QStringLiteral("frmCmbNumerRight"));
    frmCmbNumerRight->setFrameShape(QFrame::NoFrame);
    frmCmbNumerRight->setFrameShadow(QFrame::Plain);
    hlayCombos->addWidget(frmCmbNumerRight);
    verticalLayout->addWidget(frmCombos);
    QWidget::setTabOrder(cmbCountry, cmbNumber);
}

PhoneNumberEntryWidget::PhoneNumberEntryWidget(QWidget* parent)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "PhoneNumberEntryWidget()";
    // setupUi must run first, because fillCountryList and the connections below use the combos it
    // creates. The number popup stays off until history arrives.
    setupUi(this);
    fillCountryList();
    enableNumberPopup(false);
    setEnabled(true);
    // Without a completer, typed text is never filled in from the history items.
    cmbNumber->setCompleter(nullptr);
    cmbNumber->setInsertPolicy(QComboBox::NoInsert);
    cmbCountry->setInsertPolicy(QComboBox::NoInsert);

    auto* session = session_manager::SessionManager::getInstance();
    connect(session, &session_manager::SessionManager::notifySessionEstablished, this,
            &PhoneNumberEntryWidget::onEstablished);
    connect(session, &session_manager::SessionManager::notifySessionEnded, this,
            &PhoneNumberEntryWidget::onSessionEnded);
    connectCountryCombo();
    connectNumberText();
    connect(cmbNumber, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PhoneNumberEntryWidget::onCallHistoryIndexChanged);
    // A session that was already established before construction sent its notifySessionEstablished
    // earlier, so history is filled here instead.
    if (session->getState() == session_manager::SessionManager::ESTABLISHED)
        fillCallHistory();
}

void PhoneNumberEntryWidget::showEvent(QShowEvent* event)
{
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Giving a combo its popup view polishes it on the spot, while this
        // entry is still being built: before it has its name and its place
        // in a panel, so the style sheet's rules for the panel's number box
        // missed it. Polished again now, they apply.
        for (QWidget* combo : {static_cast<QWidget*>(cmbCountry), static_cast<QWidget*>(cmbNumber)}) {
            combo->style()->unpolish(combo);
            combo->style()->polish(combo);
        }
    }
    QWidget::showEvent(event);
}

PhoneNumberEntryWidget::~PhoneNumberEntryWidget()
{
    LOG_ENTRY(MEMORY) << "~PhoneNumberEntryWidget()";
}

QStandardItemModel* PhoneNumberEntryWidget::countryModel()
{
    return s_flagListComboModel;
}

void PhoneNumberEntryWidget::connectCountryCombo()
{
    // The handle is kept so that updateFlag, clearFlag, onCountryIndexChanged and
    // selectDefaultFlag can drop exactly this connection while they set the index.
    m_countryConnection = connect(cmbCountry, qOverload<int>(&QComboBox::currentIndexChanged), this,
                                  &PhoneNumberEntryWidget::onCountryIndexChanged);
}

void PhoneNumberEntryWidget::disconnectCountryCombo()
{
    disconnect(m_countryConnection);
}

void PhoneNumberEntryWidget::connectNumberText()
{
    // onCountryIndexChanged, fillCallHistory and selectDefaultFlag drop this connection while they
    // write text, so onNumberChanged does not run for their own edits.
    m_numberConnection =
        connect(cmbNumber, &QComboBox::editTextChanged, this, &PhoneNumberEntryWidget::onNumberChanged);
}

void PhoneNumberEntryWidget::disconnectNumberText()
{
    disconnect(m_numberConnection);
}

// Shared by the country popup and the history popup: a plain table with no grid or headers that
// selects whole rows.
void PhoneNumberEntryWidget::setUpPopupView(QTableView* view)
{
    view->setShowGrid(false);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    QFont font = view->font();
    font.setWeight(QFont::Normal);
    view->setFont(font);
    view->verticalHeader()->setDefaultSectionSize(popupRowHeight);
}

void PhoneNumberEntryWidget::fillCountryList()
{
    cmbCountry->clear();
    // The country list is read from CountryCodeList only once and then shared by all instances.
    if (s_countryList.isEmpty())
        s_countryList = CountryCodeList::getInstance()->getCountries();

    // Each instance gets its own view, while the model behind it is shared.
    auto* view = new QTableView(cmbCountry);
    setUpPopupView(view);

    // Only the first instance builds the model: row 0 is "Select country", and each country row
    // has three columns: flag with name, name, and a gray "+prefix".
    if (!s_flagListComboModel) {
        s_flagListComboModel = new QStandardItemModel(0, 3);
        auto* none = new QStandardItem(entryFlagIcon(QStringLiteral("undefined")), entryTranslate("Select country"));
        s_flagListComboModel->appendRow(QList<QStandardItem*>{none, new QStandardItem(), new QStandardItem()});
        int row = 1;
        for (const CountryCodeList::Country& country : std::as_const(s_countryList)) {
            auto* flag = new QStandardItem(entryFlagIcon(country.code.toLower()), country.name);
            auto* name = new QStandardItem(country.name);
            auto* prefix = new QStandardItem(QLatin1Char('+') + country.prefix);
            prefix->setForeground(QBrush(QColor(QStringLiteral("gray"))));
            prefix->setTextAlignment(Qt::Alignment(prefixAlignment));
            s_flagListComboModel->appendRow(QList<QStandardItem*>{flag, name, prefix});
            // The row passed here equals the model row, so the country.row that FlagDetection
            // returns can go straight to setCurrentIndex.
            FlagDetection::getInstance()->addCountry(country, row);
            ++row;
        }
    }
    cmbCountry->setModel(s_flagListComboModel);
    cmbCountry->setView(view);

    // The <= bound covers row 0 as well: with 200 countries, rows 0 to 200 are sized.
    for (int row = 0; row <= s_countryList.size(); ++row)
        view->setRowHeight(row, popupRowHeight);
    // Hiding row 0 keeps "Select country" out of the popup list, though index 0 still shows as the
    // current item.
    view->hideRow(0);
    view->setColumnWidth(0, 21);
    view->setColumnWidth(2, 60);
    view->resizeColumnToContents(1);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    view->setFixedWidth(width());

    cmbCountry->setFixedWidth(35);
    cmbCountry->setCurrentIndex(0);
}

void PhoneNumberEntryWidget::onNumberChanged(const QString& text)
{
    // Text equal to the last one seen is ignored, so numberChanged fires once for each distinct
    // text.
    if (text == m_lastNumber)
        return;
    updateFlag(text);
    Q_EMIT numberChanged();
    m_lastNumber = text;
}

// Returns whether a country was found. A valid partial number enables the country combo, invalid
// non-empty text disables it, and empty text leaves it as it was. Only numbers in international
// form are looked up, after their "+", "00" or "01" is stripped and the rest is cleaned.
bool PhoneNumberEntryWidget::updateFlag(const QString& number)
{
    const Validator validator;
    FlagDetection::Country country;
    bool found = false;
    if (validator.validatePhoneNumberPart(number)) {
        enableCountryPopup(true);
        if (validator.validateInternationalPhoneNumberPart(number)) {
            QString digits = number;
            removeInternationalStart(digits);
            cleanNumber(digits);
            found = FlagDetection::getInstance()->getCountryForNumber(digits, country);
        }
    } else if (!number.isEmpty()) {
        enableCountryPopup(false);
    }

    // Setting the index while connected would run onCountryIndexChanged, which would rewrite the
    // number the user is typing.
    disconnectCountryCombo();
    if (found) {
        cmbCountry->setCurrentIndex(country.row);
        cmbCountry->setToolTip(country.name + QStringLiteral(" (+") + country.prefix + QLatin1Char(')'));
        // m_dialPrefix is kept even when nothing is found; onCountryIndexChanged, isEmpty and
        // clearNumber compare the text against it.
        m_dialPrefix = country.prefix;
    } else {
        cmbCountry->setCurrentIndex(0);
        cmbCountry->setToolTip(entryTranslate("Unknown country"));
    }
    connectCountryCombo();
    return found;
}

// Swaps the old prefix for the new one. With m_dialPrefix "44" and new prefix "49": "+44123"
// becomes "+49123", "0044123" becomes "0049123", and "0123" drops its leading 0 (a leading 1 or 8
// is dropped the same way) to become "+49123". Row 0 leaves the text as it is but still emits
// numberChanged.
void PhoneNumberEntryWidget::onCountryIndexChanged(int row)
{
    disconnectCountryCombo();
    if (row > 0 && row <= s_countryList.size()) {
        const CountryCodeList::Country& country = s_countryList.at(row - 1);
        disconnectNumberText();
        QString start = QStringLiteral("+");
        QString text = cmbNumber->currentText();
        if (text.startsWith(QLatin1Char('+'))) {
            text.remove(0, 1);
            cmbNumber->setEditText(text);
            if (!m_dialPrefix.isEmpty() && text.startsWith(m_dialPrefix)) {
                text.remove(0, m_dialPrefix.size());
                cmbNumber->setEditText(text);
            }
        } else if (text.startsWith(QLatin1String("00")) || text.startsWith(QLatin1String("01"))) {
            start = text.left(2);
            text.remove(0, 2);
            cmbNumber->setEditText(text);
            if (!m_dialPrefix.isEmpty() && text.startsWith(m_dialPrefix)) {
                text.remove(0, m_dialPrefix.size());
                cmbNumber->setEditText(text);
            }
        } else if (text.startsWith(QLatin1Char('0')) || text.startsWith(QLatin1Char('1'))
                   || text.startsWith(QLatin1Char('8'))) {
            text.remove(0, 1);
            cmbNumber->setEditText(text);
        }
        cmbNumber->setEditText(start + country.prefix + text);
        cmbCountry->setToolTip(country.name + QStringLiteral(" (+") + country.prefix + QLatin1Char(')'));
        // This class's own setFocus, which moves focus to the number combo.
        setFocus();
        m_dialPrefix = country.prefix;
        connectNumberText();
    }
    cmbCountry->setCurrentIndex(row);
    connectCountryCombo();
    Q_EMIT numberChanged();
}

void PhoneNumberEntryWidget::onCallHistoryIndexChanged(int row)
{
    auto* model = qobject_cast<QStandardItemModel*>(cmbNumber->model());
    if (row < 0 || row >= cmbNumber->count() || !model)
        return;
    // Column 1 holds the plain number; column 0 shows the same text next to the flag.
    QStandardItem* item = model->item(row, 1);
    if (!item)
        return;
    const QString number = item->text();
    // Clearing the selection emits currentIndexChanged(-1), which the row < 0 guard ignores. The
    // number then stays only as edit text, and picking the same row again fires the signal again.
    cmbNumber->setCurrentIndex(-1);
    cmbNumber->setEditText(number);
}

void PhoneNumberEntryWidget::onEstablished()
{
    fillCallHistory();
}

void PhoneNumberEntryWidget::onSessionEnded(error_codes::SessionEndedCause)
{
    cmbNumber->clear();
}

void PhoneNumberEntryWidget::setNumber(const QString& number)
{
    cmbNumber->setEditText(number);
}

QString PhoneNumberEntryWidget::getNumber() const
{
    return cmbNumber->currentText();
}

// Returns the number in international form where possible: with prefix "44", "07700" becomes
// "+447700". Text that already starts with "+", "00" or "01", or that has no country, is not
// prefixed. Cleaning runs only when the result passes the international check.
QString PhoneNumberEntryWidget::getSelectedNumber() const
{
    QString number = getNumber();
    const CountryCodeList::Country country = getSelectedCountry();
    if (!number.startsWith(QLatin1String("00")) && !number.startsWith(QLatin1String("01"))
        && !number.startsWith(QLatin1Char('+')) && !country.prefix.isEmpty()) {
        if (number.startsWith(QLatin1Char('0')))
            number.remove(0, 1);
        number = QLatin1Char('+') + country.prefix + number;
    }
    if (Validator().validateInternationalPhoneNumberPart(number))
        PhoneHelper::getInstance()->cleanNumber(number);
    return number;
}

CountryCodeList::Country PhoneNumberEntryWidget::getSelectedCountry() const
{
    const int row = cmbCountry->currentIndex();
    if (row <= 0 || row > s_countryList.size())
        return CountryCodeList::Country();
    return s_countryList.at(row - 1);
}

bool PhoneNumberEntryWidget::isEmpty() const
{
    const QString number = getNumber();
    // Compares against m_dialPrefix, the last detected or chosen prefix, which is not always the
    // selected country's prefix.
    return number.isEmpty() || number == QLatin1Char('+') + m_dialPrefix
           || number == QLatin1String("00") + m_dialPrefix || number == QLatin1String("01") + m_dialPrefix;
}

// Without keepPrefix, the text and the country are both cleared. With it, only the international
// start and m_dialPrefix remain: "0044123" becomes "0044", and "123" becomes an empty text.
void PhoneNumberEntryWidget::clearNumber(bool keepPrefix)
{
    if (!keepPrefix) {
        cmbNumber->clearEditText();
        cmbCountry->setCurrentIndex(0);
        return;
    }
    const QString number = getNumber();
    QString start;
    for (const char* lead : {"00", "01", "+"}) {
        if (number.startsWith(QLatin1String(lead))) {
            start = QLatin1String(lead);
            break;
        }
    }
    if (!start.isEmpty())
        start += m_dialPrefix;
    cmbNumber->setEditText(start);
}

void PhoneNumberEntryWidget::setFocus()
{
    cmbNumber->setFocus(Qt::OtherFocusReason);
}

int PhoneNumberEntryWidget::getCursorPosition() const
{
    // Returns 0 when the combo has no line edit.
    return cmbNumber->lineEdit() ? cmbNumber->lineEdit()->cursorPosition() : 0;
}

// Switches only the two combos; the entry widget's own enabled state is left as it is.
void PhoneNumberEntryWidget::setEnabled(bool enabled)
{
    cmbCountry->setEnabled(enabled);
    cmbNumber->setEnabled(enabled);
}

void PhoneNumberEntryWidget::enableCountryPopup(bool enabled)
{
    cmbCountry->setVisiblePopup(enabled);
    cmbCountry->setEnabled(enabled);
}

void PhoneNumberEntryWidget::enableNumberPopup(bool enabled)
{
    cmbNumber->setVisiblePopup(enabled);
    // The right frame is visible exactly while the number popup is off.
    frmCmbNumerRight->setVisible(!enabled);
}

void PhoneNumberEntryWidget::setLoadCallHistory(bool load)
{
    // With loading off, fillCallHistory skips the history and only picks the default country.
    m_loadCallHistory = load;
    enableNumberPopup(load);
}

void PhoneNumberEntryWidget::updateCallHistory()
{
    fillCallHistory();
}

void PhoneNumberEntryWidget::changePosition()
{
    frmCombos->setLayoutDirection(frmCombos->layoutDirection() == Qt::LeftToRight ? Qt::RightToLeft
                                                                                    : Qt::LeftToRight);
}

void PhoneNumberEntryWidget::setBlackUndefinedFlag()
{
    if (!s_flagListComboModel)
        return;
    if (QStandardItem* item = s_flagListComboModel->item(0, 0)) {
        // Changes the shared model, so row 0's icon changes in every entry.
        item->setIcon(QIcon(ImageGenerator::getInstance()->GetPixmap(QStringLiteral("undefined-black"), flagFolder)));
    }
}

void PhoneNumberEntryWidget::clearFlag()
{
    disconnectCountryCombo();
    cmbCountry->setCurrentIndex(0);
    cmbCountry->setToolTip(entryTranslate("Unknown country"));
    connectCountryCombo();
}

void PhoneNumberEntryWidget::removeInternationalStart(QString& number) const
{
    // Only one lead is removed: "+" first, otherwise "00" or "01".
    if (number.startsWith(QLatin1Char('+')))
        number.remove(0, 1);
    else if (number.startsWith(QLatin1String("00")) || number.startsWith(QLatin1String("01")))
        number.remove(0, 2);
}

void PhoneNumberEntryWidget::cleanNumber(QString& number) const
{
    PhoneHelper::getInstance()->cleanNumber(number);
}

void PhoneNumberEntryWidget::fillCallHistory()
{
    // Stays empty when loading is off, so selectDefaultFlag skips the history step.
    QList<std::shared_ptr<object_library::CallHistoryEntryData>> entries;
    if (m_loadCallHistory) {
        cmbNumber->clear();
        entries = persistence::PersistenceManager::getInstance()->getCallHistoryContainer()->getLastSIPCalls(10);

        // The previous model and view go with their replacements.
        QPointer<QStandardItemModel> oldModel = m_historyModel;
        QPointer<QTableView> oldView = m_historyView;
        // clear, setModel and setView change the index and the edit text; disconnected, they do
        // not run onCallHistoryIndexChanged or onNumberChanged.
        disconnect(cmbNumber, qOverload<int>(&QComboBox::currentIndexChanged), this,
                   &PhoneNumberEntryWidget::onCallHistoryIndexChanged);
        disconnectNumberText();
        m_historyModel = new QStandardItemModel(0, 3, cmbNumber);
        cmbNumber->setModel(m_historyModel);
        m_historyView = new QTableView(cmbNumber);
        setUpPopupView(m_historyView);
        cmbNumber->setView(m_historyView);
        // A QPointer turns null once its object has been destroyed, so an old model or view that
        // is already gone is not deleted twice.
        if (oldModel && oldModel != m_historyModel)
            delete oldModel.data();
        if (oldView && oldView != m_historyView)
            delete oldView.data();

        const Validator validator;
        for (int row = 0; row < entries.size(); ++row) {
            const QString number = entries.at(row)->getContact();
            QIcon icon;
            FlagDetection::Country country;
            bool found = false;
            if (validator.validateInternationalPhoneNumberPart(number)) {
                QString digits = number;
                removeInternationalStart(digits);
                cleanNumber(digits);
                found = FlagDetection::getInstance()->getCountryForNumber(digits, country);
            }
            // The flag comes from the shared country model; an unknown number gets row 0's icon.
            if (found && s_flagListComboModel->item(country.row, 0))
                icon = s_flagListComboModel->item(country.row, 0)->icon();
            else if (s_flagListComboModel->item(0, 0))
                icon = s_flagListComboModel->item(0, 0)->icon();
            auto* flag = new QStandardItem(icon, number);
            auto* text = new QStandardItem(number);
            auto* time = new QStandardItem(formatCallTimeStamp(entries.at(row)->getTimestamp()));
            time->setForeground(QBrush(QColor(QStringLiteral("gray"))));
            time->setTextAlignment(Qt::Alignment(prefixAlignment));
            m_historyModel->appendRow(QList<QStandardItem*>{flag, text, time});
            m_historyView->setRowHeight(row, popupRowHeight);
        }
        if (!entries.isEmpty()) {
            m_historyView->setFixedWidth(230);
            m_historyView->setColumnWidth(0, 21);
            m_historyView->resizeColumnToContents(2);
            m_historyView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        }
        // The popup is enabled only when there is history; otherwise the right frame shows.
        enableNumberPopup(!entries.isEmpty());
        cmbNumber->setCurrentIndex(-1);
        connectNumberText();
        connect(cmbNumber, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &PhoneNumberEntryWidget::onCallHistoryIndexChanged);
        // Runs after reconnecting, so onNumberChanged sees the empty text and, if the last text
        // differed, resets the flag and emits numberChanged.
        cmbNumber->clearEditText();
    }
    selectDefaultFlag(entries);
}

QString PhoneNumberEntryWidget::formatCallTimeStamp(const QDateTime& time) const
{
    auto* international = internationalization::International::getInstance();
    QString text;
    // A call from another day shows day and month before the time; a call from today shows the
    // time alone.
    if (time.date() != QDate::currentDate())
        text = international->getStringDateTime(time, QStringLiteral("d MMM")) + QLatin1Char(' ');
    text += international->getStringDateTime(time, QStringLiteral("h:mm"));
    return text;
}

// Tries each source only if the ones before it found nothing: the newest history number, the
// user's phone number, the profile's country name, then the platform's country code.
void PhoneNumberEntryWidget::selectDefaultFlag(
    const QList<std::shared_ptr<object_library::CallHistoryEntryData>>& entries)
{
    bool found = false;
    if (m_loadCallHistory && !entries.isEmpty())
        found = updateFlag(entries.first()->getContact());

    const auto user = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (!found && user && user->getPhoneNumber() && !user->getPhoneNumber()->getPhoneNumber().isEmpty())
        found = updateFlag(user->getPhoneNumber()->getPhoneNumber());

    if (!found && user) {
        const auto profile = user->getWritableProfile();
        const QString name = profile ? profile->getField(QStringLiteral("country")) : QString();
        if (!name.isEmpty()) {
            for (const CountryCodeList::Country& country : std::as_const(s_countryList)) {
                if (country.name.compare(name, Qt::CaseInsensitive) == 0) {
                    // Passing "+prefix" lets updateFlag detect the country and set m_dialPrefix.
                    found = updateFlag(QLatin1Char('+') + country.prefix);
                    break;
                }
            }
        }
    }

    if (!found) {
        const QString code = Platform::getInstance()->getCurrentCountry();
        if (!code.isEmpty()) {
            for (int index = 0; index < s_countryList.size(); ++index) {
                if (s_countryList.at(index).code.compare(code, Qt::CaseInsensitive) == 0) {
                    // The +1 skips row 0. The country connection is live here, so
                    // onCountryIndexChanged runs, writes the prefix into the number and sets
                    // m_dialPrefix.
                    cmbCountry->setCurrentIndex(index + 1);
                    found = true;
                    break;
                }
            }
        }
    }

    // Whatever text was in the box is replaced with "+" and the found prefix.
    if (found) {
        disconnectNumberText();
        cmbNumber->setEditText(QLatin1Char('+') + m_dialPrefix);
        connectNumberText();
    }
    // The country combo ends up enabled even if updateFlag disabled it above.
    enableCountryPopup(true);
}

} // namespace desktop_ui
