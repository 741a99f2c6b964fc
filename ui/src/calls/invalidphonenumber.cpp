/*
 * Offers a phone-book number again for a paid call. setupUi builds a fixed 426×158 window with the
 * message, a PhoneNumberEntryWidget holding the stored number, an error line and Cancel, Call and
 * Save && Call. The constructor then wires these to the slots, along with the session's end. Both
 * call buttons first validate the entry's selected number. Call dials it, while Save && Call also
 * writes it into the number object, asks the phone book manager to store the entry, and restores
 * the old text if the manager reports failure. Every path ends in close(), which deletes the
 * window because WA_DeleteOnClose is set.
 */
#include "ui/calls/invalidphonenumber.h"

#include "logging/logmanager.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "phonebook/phonebookmanager.h"
#include "session_manager/sessionmanager.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/linux/platform.h"
#include "ui/toolkit/validator.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace desktop_ui {

void Ui_InvalidPhoneNumberClass::setupUi(QWidget* window)
{
    // Keeps an object name the caller has already set.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("InvalidPhoneNumberClass"));
    // Equal minimum and maximum sizes make the window non-resizable.
    window->resize(426, 158);
    window->setMinimumSize(426, 158);
    window->setMaximumSize(426, 158);
    window->setWindowIcon(QIcon(QStringLiteral(":/presence/velmorachat.png")));
    verticalLayout_2 = new QVBoxLayout(window);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(9, 12, 12, 12);

    frmData = new QFrame(window);
    frmData->setObjectName(QStringLiteral("frmData"));
    frmData->setFrameShape(QFrame::StyledPanel);
    frmData->setFrameShadow(QFrame::Raised);
    horizontalLayout_3 = new QHBoxLayout(frmData);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);

    frmIcon = new QFrame(frmData);
    frmIcon->setObjectName(QStringLiteral("frmIcon"));
    verticalLayout_3 = new QVBoxLayout(frmIcon);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(6);
    verticalLayout_3->setContentsMargins(2, 0, 10, 0);
    lblPhoneIcon = new QLabel(frmIcon);
    lblPhoneIcon->setObjectName(QStringLiteral("lblPhoneIcon"));
    lblPhoneIcon->setMinimumSize(64, 64);
    lblPhoneIcon->setScaledContents(false);
    verticalLayout_3->addWidget(lblPhoneIcon);
    // The expanding spacer keeps the icon at the top of its column.
    verticalLayout_3->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_3->addWidget(frmIcon);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    lblInvalidNumber = new QLabel(frmData);
    lblInvalidNumber->setObjectName(QStringLiteral("lblInvalidNumber"));
    lblInvalidNumber->setWordWrap(true);
    verticalLayout->addWidget(lblInvalidNumber);
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    phoneEntry = new PhoneNumberEntryWidget(frmData);
    phoneEntry->setObjectName(QStringLiteral("phoneEntry"));
    phoneEntry->setMinimumSize(270, 28);
    horizontalLayout_2->addWidget(phoneEntry);
    verticalLayout->addLayout(horizontalLayout_2);
    lblError = new QLabel(frmData);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setMinimumHeight(15);
    lblError->setMaximumHeight(30);
    lblError->setWordWrap(true);
    lblError->setTextFormat(Qt::PlainText);
    lblError->setProperty("style", QStringLiteral("errorMessage"));
    verticalLayout->addWidget(lblError);
    horizontalLayout_3->addLayout(verticalLayout);
    verticalLayout_2->addWidget(frmData);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(12);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer pushes the three buttons to the right edge.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnCancel = new QPushButton(window);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    horizontalLayout->addWidget(btnCancel);
    btnCall = new QPushButton(window);
    btnCall->setObjectName(QStringLiteral("btnCall"));
    horizontalLayout->addWidget(btnCall);
    btnSaveCall = new QPushButton(window);
    btnSaveCall->setObjectName(QStringLiteral("btnSaveCall"));
    horizontalLayout->addWidget(btnSaveCall);
    verticalLayout_2->addLayout(horizontalLayout);
    // Texts are set here; retranslateUi can be run again to refresh them.
    retranslateUi(window);
}

void Ui_InvalidPhoneNumberClass::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QCoreApplication::translate("InvalidPhoneNumberClass", "Invalid number"));
    lblInvalidNumber->setText(QCoreApplication::translate("InvalidPhoneNumberClass", "This number has no valid prefix."));
    btnCancel->setText(QCoreApplication::translate("InvalidPhoneNumberClass", "Cancel"));
    btnCall->setText(QCoreApplication::translate("InvalidPhoneNumberClass", "Call"));
    // "&&" shows one literal ampersand, since a single "&" would mark a keyboard mnemonic.
    btnSaveCall->setText(QCoreApplication::translate("InvalidPhoneNumberClass", "Save && Call"));
}

InvalidPhoneNumber::InvalidPhoneNumber(QWidget* parent, std::shared_ptr<object_library::PhonebookEntry> entry,
                                       std::shared_ptr<object_library::PhonebookNumber> number)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_number(std::move(number))
{
    LOG_ENTRY(MEMORY) << "InvalidPhoneNumber()";
    // From here on close() deletes the window, so nothing may touch it after a slot has closed it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Makes the widget a top-level window of its own even though it has a parent.
    setWindowFlags(Qt::Window);
    setupUi(this);
    auto* platform = Platform::getInstance();
    platform->resetWindowIcon(this);
    platform->setWindowShortcuts(this);
    platform->setDisableInTaskBar(this);
    // initialize needs the widgets that setupUi created above.
    initialize();
}

InvalidPhoneNumber::~InvalidPhoneNumber()
{
    LOG_ENTRY(MEMORY) << "~InvalidPhoneNumber()";
    // Undoes the setDisableInTaskBar call made in the constructor.
    Platform::getInstance()->cleanUpDisableInTaskBar(this);
}

void InvalidPhoneNumber::initialize()
{
    // Without both objects no button is connected, so the slots that dereference them can never
    // run; the window just closes.
    if (!m_entry || !m_number) {
        close();
        return;
    }
    // The entry starts with the stored text for the user to correct.
    phoneEntry->setNumber(m_number->getPhoneNumber());
    connect(btnCall, &QPushButton::clicked, this, &InvalidPhoneNumber::onCallClicked);
    connect(btnSaveCall, &QPushButton::clicked, this, &InvalidPhoneNumber::onCallSaveClicked);
    connect(btnCancel, &QPushButton::clicked, this, &InvalidPhoneNumber::onCancelClicked);
    connect(phoneEntry, &PhoneNumberEntryWidget::numberChanged, this, &InvalidPhoneNumber::onNumberChange);
    // The window closes when the session ends, whatever the cause.
    connect(session_manager::SessionManager::getInstance(), &session_manager::SessionManager::notifySessionEnded,
            this, &InvalidPhoneNumber::onSessionEnded);
}

bool InvalidPhoneNumber::validateNumber()
{
    // Both call paths check and dial getSelectedNumber(). On failure the window stays open with
    // the message shown under the entry.
    if (Validator().validateVelmoraOutPhoneNumber(phoneEntry->getSelectedNumber()))
        return true;
    lblError->setText(
        QCoreApplication::translate("InvalidPhoneNumberClass", "The number is invalid, please correct and try again."));
    return false;
}

void InvalidPhoneNumber::onNumberChange()
{
    // Removes the stale error as soon as the number is edited.
    lblError->clear();
}

void InvalidPhoneNumber::callNumber(const QString& number)
{
    // The entry's name is read before close() deletes the window and its m_entry.
    hide();
    CallWindowManager::getInstance()->startSipCall(number, m_entry->getName());
    close();
}

void InvalidPhoneNumber::onCallClicked()
{
    if (!validateNumber())
        return;
    callNumber(phoneEntry->getSelectedNumber());
}

void InvalidPhoneNumber::onCallSaveClicked()
{
    if (!validateNumber())
        return;
    const QString number = phoneEntry->getSelectedNumber();
    // Saved before the overwrite so a failed update can put it back.
    const QString previous = m_number->getPhoneNumber();
    // The change is made on the shared number object in place, before the manager is asked to
    // store m_entry.
    m_number->setPhoneNumber(number);

    // Should the phone book refuse the change, the stored text comes back:
    // the dialog is gone by then, so the phone book's signals carry it.
    auto* manager = phonebook::PhonebookManager::getInstance();
    // The connection handles live in shared pointers so that each lambda can disconnect both
    // connections, whichever signal arrives first.
    auto failed = std::make_shared<QMetaObject::Connection>();
    auto updated = std::make_shared<QMetaObject::Connection>();
    // The lambdas hold copies of these pointers and use the manager as their context, so they
    // outlive the window that callNumber deletes.
    const std::shared_ptr<object_library::PhonebookEntry> entry = m_entry;
    const std::shared_ptr<object_library::PhonebookNumber> changed = m_number;
    *failed = connect(manager, &phonebook::PhonebookManager::notifyPhonebookEntryUpdateFailed, manager,
                      [failed, updated, entry, changed, previous, number](
                          std::shared_ptr<object_library::PhonebookEntry> reported) {
                          // Reports about other entries are ignored and leave both connections in
                          // place.
                          if (reported != entry)
                              return;
                          // Restores only if the number still holds the text written here, so a
                          // later edit to it is not undone.
                          if (changed->getPhoneNumber() == number)
                              changed->setPhoneNumber(previous);
                          // Either outcome removes both connections, so this update is handled at
                          // most once.
                          QObject::disconnect(*failed);
                          QObject::disconnect(*updated);
                      });
    *updated = connect(manager, &phonebook::PhonebookManager::notifyPhonebookEntryUpdated, manager,
                       [failed, updated, entry](std::shared_ptr<object_library::PhonebookEntry> reported) {
                           // On success the new text stays; the connections are simply dropped.
                           if (reported != entry)
                               return;
                           QObject::disconnect(*failed);
                           QObject::disconnect(*updated);
                       });
    // The connections exist before the request, so a report emitted during this call is also
    // caught.
    manager->updatePhonebookEntry(m_entry);
    // The call goes out at once, without waiting for the phone book's answer.
    callNumber(number);
}

void InvalidPhoneNumber::onCancelClicked()
{
    close();
}

void InvalidPhoneNumber::onSessionEnded(error_codes::SessionEndedCause)
{
    close();
}

} // namespace desktop_ui
