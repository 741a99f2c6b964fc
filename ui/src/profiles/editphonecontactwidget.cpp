/*
 * Builds and drives the phone-contact editor: name fields over a scroll area holding one
 * PhoneNumberDetailWidget row per number. The controller base fills the form from a phone-book
 * entry or a blank one, and keeps the add/remove buttons, preferred flag, tab order and height in
 * step as rows come and go. On save it validates, writes the form into the entry and asks the
 * phone-book manager to add or update it. The answer arrives later through the manager's signals:
 * watchOutcome turns it into notifySaveStored or notifySaveFailed, and keepUntilAnswered restores
 * the old data of a refused update.
 */
#include "ui/profiles/editphonecontactwidget.h"

#include "logging/logmanager.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "phonebook/phonebookmanager.h"
#include "ui/calls/phonenumberdetailwidget.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/toolkit/extendedlineedit.h"
#include "ui/toolkit/hideablepopupcombobox.h"
#include "ui/toolkit/safemessagebox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {
// The form's labels and the error texts are looked up under different translation contexts.
QString editorFormTr(const char* text)
{
    return QCoreApplication::translate("EditPhoneContactWidget", text);
}
QString phoneContactTr(const char* text)
{
    return QCoreApplication::translate("PhoneContactWindow", text);
}
} // namespace

void Ui_EditPhoneContactWidget::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("EditPhoneContactWidget"));
    // Width and height are pinned to 316×220 here; the controller later changes only the height,
    // through updateHeight.
    dialog->resize(316, 220);
    dialog->setMinimumSize(316, 220);
    dialog->setMaximumSize(316, 220);
    verticalLayout_2 = new QVBoxLayout(dialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    frmMain = new QFrame(dialog);
    frmMain->setObjectName(QStringLiteral("frmMain"));
    frmMain->setFrameShape(QFrame::StyledPanel);
    frmMain->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(frmMain);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    frmDetails = new QFrame(frmMain);
    frmDetails->setObjectName(QStringLiteral("frmDetails"));
    frmDetails->setMinimumHeight(100);
    frmDetails->setProperty("style", QStringLiteral("frameContainer"));
    verticalLayout_3 = new QVBoxLayout(frmDetails);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 10);
    frmHeader = new QFrame(frmDetails);
    frmHeader->setObjectName(QStringLiteral("frmHeader"));
    frmHeader->setMaximumHeight(80);
    frmHeader->setProperty("style", QStringLiteral("informationGradient"));
    gridLayout = new QGridLayout(frmHeader);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(5);
    gridLayout->setVerticalSpacing(10);
    lblFirstName = new QLabel(frmHeader);
    lblFirstName->setObjectName(QStringLiteral("lblFirstName"));
    lblFirstName->setMinimumWidth(80);
    lblFirstName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(lblFirstName, 0, 0);
    txtFirstName = new ExtendedLineEdit(frmHeader);
    txtFirstName->setObjectName(QStringLiteral("txtFirstName"));
    txtFirstName->setMinimumWidth(167);
    gridLayout->addWidget(txtFirstName, 0, 1);
    lblGivenNameError = new QLabel(frmHeader);
    lblGivenNameError->setObjectName(QStringLiteral("lblGivenNameError"));
    lblGivenNameError->setText(QStringLiteral("*"));
    gridLayout->addWidget(lblGivenNameError, 0, 2);
    lblLastName = new QLabel(frmHeader);
    lblLastName->setObjectName(QStringLiteral("lblLastName"));
    lblLastName->setMinimumWidth(80);
    lblLastName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(lblLastName, 1, 0);
    txtLastName = new ExtendedLineEdit(frmHeader);
    txtLastName->setObjectName(QStringLiteral("txtLastName"));
    txtLastName->setMinimumWidth(167);
    gridLayout->addWidget(txtLastName, 1, 1);
    lblFamilyNameError = new QLabel(frmHeader);
    lblFamilyNameError->setObjectName(QStringLiteral("lblFamilyNameError"));
    lblFamilyNameError->setText(QStringLiteral("*"));
    gridLayout->addWidget(lblFamilyNameError, 1, 2);
    // The spacer spans both rows in column 3 and pushes the labels, fields and asterisks to the
    // left.
    gridLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3, 2, 1);
    verticalLayout_3->addWidget(frmHeader);
    scrollArea = new QScrollArea(frmDetails);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    // Created without a parent; setWidget below hands it to the scroll area, which takes
    // ownership.
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    verticalLayout_5 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(0);
    verticalLayout_5->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(3);
    horizontalLayout_2->setContentsMargins(0, 0, 18, 0);
    lblPhoneNumbers = new QLabel(scrollAreaWidgetContents);
    lblPhoneNumbers->setObjectName(QStringLiteral("lblPhoneNumbers"));
    horizontalLayout_2->addWidget(lblPhoneNumbers);
    lnPhoneNumbers = new QFrame(scrollAreaWidgetContents);
    lnPhoneNumbers->setObjectName(QStringLiteral("lnPhoneNumbers"));
    lnPhoneNumbers->setFrameShape(QFrame::HLine);
    horizontalLayout_2->addWidget(lnPhoneNumbers);
    verticalLayout_5->addLayout(horizontalLayout_2);
    frmNumbers = new QFrame(scrollAreaWidgetContents);
    frmNumbers->setObjectName(QStringLiteral("frmNumbers"));
    frmNumbers->setFrameShape(QFrame::NoFrame);
    verticalLayout_5->addWidget(frmNumbers);
    // The expanding spacer keeps the number rows at the top and the validation label at the bottom
    // when there are few rows.
    verticalLayout_5->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    lblValidationError = new QLabel(scrollAreaWidgetContents);
    lblValidationError->setObjectName(QStringLiteral("lblValidationError"));
    lblValidationError->setText(QStringLiteral("Validation Error"));
    verticalLayout_5->addWidget(lblValidationError);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout_3->addWidget(scrollArea);
    verticalLayout->addWidget(frmDetails);
    verticalLayout_2->addWidget(frmMain);
    // The texts live in retranslateUi so that a language change can set them again without
    // rebuilding the form.
    retranslateUi(dialog);
}

void Ui_EditPhoneContactWidget::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(editorFormTr("Phone Contact"));
    lblFirstName->setText(editorFormTr("First name:"));
    lblLastName->setText(editorFormTr("Last name:"));
    lblPhoneNumbers->setText(editorFormTr("Phone Numbers"));
}

EditPhoneContactWidget::EditPhoneContactWidget(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // The dialog deletes itself when closed, and the controller, a child of the view, is deleted
    // with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
}

void EditPhoneContactWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
    QDialog::changeEvent(event);
}

EditPhoneContactWidgetControllerBase::EditPhoneContactWidgetControllerBase(EditPhoneContactWidget* view)
    : QObject(view)
    , m_view(view)
{
    // With a null view the controller does nothing visible, and most methods return early.
    if (!m_view)
        return;
    m_view->lblValidationError->clear();
    m_view->lblValidationError->hide();
    m_view->lblFamilyNameError->hide();
    m_view->lblGivenNameError->hide();
    // insertNewNumber adds no row when frmNumbers has no layout, so one is made here.
    if (!m_view->frmNumbers->layout())
        new QVBoxLayout(m_view->frmNumbers);
}

EditPhoneContactWidgetControllerBase::~EditPhoneContactWidgetControllerBase() = default;

// A hook called on each new row before the row joins m_rows and the layout; it does nothing here.
void EditPhoneContactWidgetControllerBase::setPhoneNumberDetailProperty(PhoneNumberDetailWidget*) {}

void EditPhoneContactWidgetControllerBase::editPhoneEntry(std::shared_ptr<object_library::PhonebookEntry> entry)
{
    m_entry = std::move(entry);
    // showEntryData returns at once for a null entry, so the form then keeps what it showed.
    showEntryData();
    // As a page of the profile window the stack decides what shows.
    if (m_view && m_view->isWindow())
        m_view->show();
}

void EditPhoneContactWidgetControllerBase::addPhoneEntry(QString number)
{
    m_entry.reset();
    showNewEntry(number);
    // As a page of the profile window the stack decides what shows.
    if (m_view && m_view->isWindow())
        m_view->show();
}

int EditPhoneContactWidgetControllerBase::getHeight(int rows)
{
    // Up to getItemView() rows fit in the base height; each row beyond that adds getItemHeight(),
    // with rows counted up to 10. If getItemView() answered 3, then 5 rows would give base + 2
    // items, and 12 rows base + 7, the same as 10.
    if (getItemView() >= rows)
        return getBaseHeight();
    return getBaseHeight() + getItemHeight() * (qMin(rows, 10) - getItemView());
}

void EditPhoneContactWidgetControllerBase::updateHeight()
{
    if (!m_view)
        return;
    const int height = getHeight(m_rows.size());
    // Checking the maximum alone is enough because this method always sets both bounds together.
    // An unchanged height only refreshes the layout and emits nothing.
    if (height == m_view->maximumHeight()) {
        m_view->updateGeometry();
        return;
    }
    m_view->setMaximumHeight(height);
    m_view->setMinimumHeight(height);
    Q_EMIT notifyUpdateSize(height);
}

void EditPhoneContactWidgetControllerBase::clearNumbers()
{
    if (!m_view)
        return;
    if (QLayout* layout = m_view->frmNumbers->layout()) {
        // Items are taken from index 0 until the layout is empty. Each row widget is deleted at
        // once, unlike on_RemoveNumber_clicked, which uses deleteLater.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->setParent(nullptr);
                delete widget;
            }
            delete item;
        }
        delete layout;
    }
    // m_rows pointed only at the widgets just deleted, so it is emptied with them.
    m_rows.clear();
    // A fresh layout replaces the deleted one, so insertNewNumber finds one on frmNumbers.
    new QVBoxLayout(m_view->frmNumbers);
}

void EditPhoneContactWidgetControllerBase::insertNewNumber(QString number, unsigned int type, bool preferred)
{
    if (!m_view)
        return;
    QLayout* layout = m_view->frmNumbers->layout();
    if (!layout)
        return;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new PhoneNumberDetailWidget(m_view->frmNumbers, number, type, preferred);
    setPhoneNumberDetailProperty(row);
    m_rows.append(row);
    layout->addWidget(row);
    connect(row, &PhoneNumberDetailWidget::notifyAddPressed, this,
            &EditPhoneContactWidgetControllerBase::on_AddNumber_clicked);
    connect(row, &PhoneNumberDetailWidget::notifyRemovePressed, this,
            &EditPhoneContactWidgetControllerBase::on_RemoveNumber_clicked);
    connect(row, &PhoneNumberDetailWidget::notifyNumberPrefered, this,
            &EditPhoneContactWidgetControllerBase::on_numberPrefered);
    // Return in a row's number box asks for the whole contact to be saved through notifySave.
    connect(row->wdgPhoneEntry->cmbNumber, &HideablePopupComboBox::returnPressed, this,
            &EditPhoneContactWidgetControllerBase::notifySave);
    row->show();
    // Focus goes to the new row's type box; setTabOrder may move it again afterwards.
    row->cmbNumberType->setFocus(Qt::OtherFocusReason);
    m_view->frmNumbers->updateGeometry();
}

void EditPhoneContactWidgetControllerBase::insertNewNumber(std::shared_ptr<object_library::PhonebookNumber> number)
{
    if (!number) {
        // A null number gives an empty, non-preferred row of type 0.
        insertNewNumber(QString(), 0, false);
        return;
    }
    // A number is preferred only if it is the very object the entry marks as preferred, compared
    // by shared_ptr rather than by text.
    const bool preferred = m_entry && m_entry->getPreferedPhoneNumber() == number;
    insertNewNumber(number->getPhoneNumber(), static_cast<unsigned int>(number->getPhoneType()), preferred);
}

void EditPhoneContactWidgetControllerBase::showEntryData()
{
    if (!m_view || !m_entry)
        return;
    m_view->txtLastName->setCurrentText(m_entry->getLastName());
    m_view->txtFirstName->setCurrentText(m_entry->getFirstName());
    m_view->frmNumbers->hide();
    clearNumbers();
    // When there is a preferred number it becomes the first row, and the loop skips it so it is
    // not added twice.
    const auto preferred = m_entry->getPreferedPhoneNumber();
    if (preferred)
        insertNewNumber(preferred);
    for (const auto& number : m_entry->getPhonebookNumbers())
        if (number != preferred)
            insertNewNumber(number);
    // An entry without numbers still gets one empty, preferred row of type 8.
    if (m_rows.isEmpty())
        insertNewNumber(QString(), 8, true);
    updateAddRemoveButtonsStatus();
    m_view->frmNumbers->show();
}

void EditPhoneContactWidgetControllerBase::showNewEntry(QString number)
{
    if (!m_view)
        return;
    m_view->txtLastName->clearText();
    m_view->txtFirstName->clearText();
    m_view->frmNumbers->hide();
    clearNumbers();
    // A new contact starts with exactly one row, preferred, of type 8, holding the given number,
    // which may be empty.
    insertNewNumber(number, 8, true);
    updateAddRemoveButtonsStatus();
    m_view->frmNumbers->show();
    m_view->txtFirstName->setFocus(Qt::OtherFocusReason);
}

void EditPhoneContactWidgetControllerBase::updateAddRemoveButtonsStatus()
{
    const int count = m_rows.size();
    for (int i = 0; i < count; ++i) {
        // Only the last row can add, and remove stays enabled only while there are at least two
        // rows. With 3 rows, rows 0 and 1 have add off, and all three have remove on.
        m_rows[i]->setAddButtonEnabled(i == count - 1);
        m_rows[i]->setRemoveButtonEnabled(count > 1);
    }
}

void EditPhoneContactWidgetControllerBase::updatePreferedStatus(PhoneNumberDetailWidget* row)
{
    // Only a checked row acts: it clears the flag on every other row, while unchecking changes no
    // other row.
    if (!row || !row->chkPrefered->isChecked())
        return;
    for (PhoneNumberDetailWidget* other : m_rows)
        if (other != row)
            other->setPreferedState(false);
}

void EditPhoneContactWidgetControllerBase::on_numberPrefered()
{
    updatePreferedStatus(qobject_cast<PhoneNumberDetailWidget*>(sender()));
}

void EditPhoneContactWidgetControllerBase::on_AddNumber_clicked()
{
    if (!m_view)
        return;
    insertNewNumber(std::shared_ptr<object_library::PhonebookNumber>());
    updateAddRemoveButtonsStatus();
    updateHeight();
    // Scrolling to the scroll bar's maximum brings the end of the list, where the new row was
    // appended, into view.
    m_view->scrollArea->verticalScrollBar()->setValue(m_view->scrollArea->verticalScrollBar()->maximum());
    setTabOrder();
}

void EditPhoneContactWidgetControllerBase::on_RemoveNumber_clicked()
{
    auto* row = qobject_cast<PhoneNumberDetailWidget*>(sender());
    if (!row || !m_view)
        return;
    // The only remaining row is cleared instead of removed, so a removal never leaves zero rows.
    if (m_rows.size() < 2) {
        row->clear();
    } else {
        row->hide();
        m_rows.removeAll(row);
        // deleteLater rather than delete, because this slot runs inside the row's own signal.
        row->deleteLater();
    }
    updateAddRemoveButtonsStatus();
    updateHeight();
    setTabOrder();
    m_view->frmNumbers->repaint();
    m_view->repaint();
}

void EditPhoneContactWidgetControllerBase::setTabOrder()
{
    if (!m_view)
        return;
    QWidget::setTabOrder(m_view->txtFirstName, m_view->txtLastName);
    // allEmpty is true only when both names and the first row's number are empty. Focus then goes
    // to the first-name field; otherwise it goes to the last row's number.
    bool allEmpty = false;
    if (!m_rows.isEmpty()) {
        QWidget::setTabOrder(m_view->txtLastName, m_rows.first()->wdgPhoneEntry->cmbNumber);
        allEmpty = m_view->txtFirstName->getText().isEmpty() && m_view->txtLastName->getText().isEmpty()
                   && m_rows.first()->wdgPhoneEntry->isEmpty();
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i > 0)
            QWidget::setTabOrder(m_rows[i - 1]->wdgPhoneEntry->cmbNumber, m_rows[i]->wdgPhoneEntry->cmbNumber);
        // Add and remove buttons take no keyboard focus, so Tab moves only through the names and
        // then the numbers.
        m_rows[i]->btnAdd->setFocusPolicy(Qt::NoFocus);
        m_rows[i]->btnRemove->setFocusPolicy(Qt::NoFocus);
    }
    if (allEmpty)
        m_view->txtFirstName->setFocus(Qt::OtherFocusReason);
    else if (!m_rows.isEmpty())
        m_rows.last()->wdgPhoneEntry->cmbNumber->setFocus(Qt::OtherFocusReason);
}

void EditPhoneContactWidgetControllerBase::showErrorMessage(QString text)
{
    // The box is modal and runs its own event loop, so a caller must check its own state again
    // afterwards, as saveData does.
    SafeMessageBox box(m_view, QMessageBox::Warning, phoneContactTr("Error"), text, QMessageBox::NoButton,
                       Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.exec();
}

bool EditPhoneContactWidgetControllerBase::saveData()
{
    if (!m_view)
        return false;
    // Markers from an earlier attempt are cleared first, so only this attempt's errors show.
    m_view->lblValidationError->clear();
    m_view->lblValidationError->hide();
    m_view->lblFamilyNameError->hide();
    m_view->lblGivenNameError->hide();
    // A message box runs its own event loop: the window (and this
    // controller with it) may be closed meanwhile.
    QPointer<EditPhoneContactWidgetControllerBase> alive(this);
    // A name is needed in at least one field, and whitespace-only text counts as empty.
    if (m_view->txtLastName->getText().trimmed().isEmpty() && m_view->txtFirstName->getText().trimmed().isEmpty()) {
        showErrorMessage(phoneContactTr("A contact name is required"));
        // If the window closed while the box was up, the controller is gone and none of its
        // members may be touched.
        if (!alive)
            return false;
        m_view->lblFamilyNameError->show();
        m_view->lblGivenNameError->show();
        return false;
    }
    bool invalid = false;
    int filled = 0;
    // One invalid row is enough to refuse the save; empty rows only lower the filled count.
    for (PhoneNumberDetailWidget* row : m_rows) {
        if (!row->isValid())
            invalid = true;
        if (!row->isEmpty())
            ++filled;
    }
    if (invalid) {
        showErrorMessage(phoneContactTr("The number is not valid"));
        // Returns straight after the box, so no member is touched if the window closed meanwhile.
        return false;
    }
    if (filled == 0) {
        showErrorMessage(phoneContactTr("At least one phone number is required"));
        return false;
    }
    std::shared_ptr<object_library::PhonebookEntry> target = m_entry;
    if (target) {
        // The old names and numbers are captured before the entry is changed below, so a refused
        // update can restore them.
        keepUntilAnswered(target);
        // The existing entry is edited in place: its numbers are emptied here and refilled from
        // the rows below.
        for (const auto& number : target->getPhonebookNumbers())
            target->removePhonebookNumber(number);
    } else {
        // A new contact gets a fresh entry with empty identifiers, which is then handed to
        // addPhonebookEntry.
        target = std::make_shared<object_library::PhonebookEntry>(QString(), QString());
        target->setLuid(QString());
        target->setGuid(QString());
    }
    target->setFirstName(m_view->txtFirstName->getText());
    target->setLastName(m_view->txtLastName->getText());
    // Loops over a copy of m_rows because empty rows are removed from it and deleted inside the
    // loop.
    for (PhoneNumberDetailWidget* row : QList<PhoneNumberDetailWidget*>(m_rows)) {
        if (row->isEmpty()) {
            m_rows.removeAll(row);
            // Empty rows are dropped from the form as well as being left out of the entry.
            delete row;
            continue;
        }
        target->addPhonebookNumber(row->getEntry());
    }
    target->emitUpdated();
    // The watch is set up before the manager is called, so an answer signalled during the call is
    // not missed.
    watchOutcome(target, static_cast<bool>(m_entry));
    if (m_entry)
        phonebook::PhonebookManager::getInstance()->updatePhonebookEntry(target);
    else
        phonebook::PhonebookManager::getInstance()->addPhonebookEntry(target);
    // true means the request was sent, not that the entry was stored; the result comes later
    // through notifySaveStored or notifySaveFailed.
    if (!alive)
        return true;
    updateAddRemoveButtonsStatus();
    return true;
}

void EditPhoneContactWidgetControllerBase::endWatch()
{
    // Disconnecting a default or already-broken connection does nothing, so this can be called
    // before any watch exists.
    QObject::disconnect(m_storedWatch);
    QObject::disconnect(m_failedWatch);
}

void EditPhoneContactWidgetControllerBase::watchOutcome(const std::shared_ptr<object_library::PhonebookEntry>& entry,
                                                        bool update)
{
    // Only one save is watched at a time, and a new save drops the watch of the previous one.
    endWatch();
    auto* book = phonebook::PhonebookManager::getInstance();
    auto stored = [this, entry](std::shared_ptr<object_library::PhonebookEntry> answered) {
        // The manager signals for every entry it handles; only the one saved here counts, compared
        // by pointer.
        if (answered != entry)
            return;
        // The watch ends at the first answer, so any later signal for the same entry is ignored.
        endWatch();
        Q_EMIT notifySaveStored();
    };
    auto failed = [this, entry, book](std::shared_ptr<object_library::PhonebookEntry> answered) {
        if (answered != entry)
            return;
        endWatch();
        LOG_ENTRY(WARNING) << "saveData" << ": the phone book did not store the entry";
        // Without the phone-book service nothing can be stored at all.
        Q_EMIT notifySaveFailed(book->isStarted() && book->isEnabled()
                                    ? phoneContactTr("The phone contact could not be saved. Please try again later.")
                                    : phoneContactTr("The phone book is not available now, so the phone contact "
                                                     "could not be saved. Please try again later."));
    };
    // update picks the signal pair: updated and update-failed for an existing entry, added and
    // add-failed for a new one.
    if (update) {
        // this is the context object, so the watch also ends when the controller is destroyed.
        m_storedWatch = connect(book, &phonebook::PhonebookManager::notifyPhonebookEntryUpdated, this, stored);
        m_failedWatch = connect(book, &phonebook::PhonebookManager::notifyPhonebookEntryUpdateFailed, this, failed);
    } else {
        m_storedWatch = connect(book, &phonebook::PhonebookManager::notifyPhonebookEntryAdded, this, stored);
        m_failedWatch = connect(book, &phonebook::PhonebookManager::notifyPhonebookEntryAddFailed, this, failed);
    }
}

// The entry's names and numbers as they were are put back when the phone
// book refuses the update; the window (and this controller) may be gone by
// then, so the copy is held by the connections themselves.
void EditPhoneContactWidgetControllerBase::keepUntilAnswered(const std::shared_ptr<object_library::PhonebookEntry>& entry)
{
    auto* book = phonebook::PhonebookManager::getInstance();
    // The handles are shared so each lambda can disconnect both connections, itself included,
    // whichever signal comes first. Both use the manager as context, so they outlive the window
    // and end only with the phone book's answer.
    auto refused = std::make_shared<QMetaObject::Connection>();
    auto stored = std::make_shared<QMetaObject::Connection>();
    // Copied now, before saveData overwrites the entry.
    const QString firstName = entry->getFirstName();
    const QString lastName = entry->getLastName();
    const auto numbers = entry->getPhonebookNumbers();
    *refused = connect(book, &phonebook::PhonebookManager::notifyPhonebookEntryUpdateFailed, book,
                       [entry, refused, stored, firstName, lastName, numbers](
                           std::shared_ptr<object_library::PhonebookEntry> answered) {
                           if (answered != entry)
                               return;
                           // Both connections go, so the restore runs once and the success handler
                           // cannot fire afterwards.
                           QObject::disconnect(*refused);
                           QObject::disconnect(*stored);
                           // The entry gets back its pre-save numbers and names, and emitUpdated
                           // then announces the restore.
                           for (const auto& number : entry->getPhonebookNumbers())
                               entry->removePhonebookNumber(number);
                           entry->setFirstName(firstName);
                           entry->setLastName(lastName);
                           for (const auto& number : numbers)
                               entry->addPhonebookNumber(number);
                           entry->emitUpdated();
                       });
    *stored = connect(book, &phonebook::PhonebookManager::notifyPhonebookEntryUpdated, book,
                      [entry, refused, stored](std::shared_ptr<object_library::PhonebookEntry> answered) {
                          // A successful update only needs both connections dropped.
                          if (answered != entry)
                              return;
                          QObject::disconnect(*refused);
                          QObject::disconnect(*stored);
                      });
}

} // namespace desktop_ui
