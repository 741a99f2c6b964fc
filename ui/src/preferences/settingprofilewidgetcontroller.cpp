/*
 * Lets the signed-in user edit their profile in a SettingProfileWidget; the controller becomes the
 * widget's child and fills it from the current user. Gender, country and birth date are written
 * into the writable profile as soon as they change, through setProfile, which remembers each
 * staged value in m_staged. Text fields, the phone number and the e-mail are written only on OK,
 * after phone then e-mail validation, and then user->save() runs with its result arriving through
 * notifySaveCompleted. Cancel, or destroying the window while it is open, calls discardChanges.
 * Display-picture changes are saved on their own at once through saveOnlyAvatar; once closed,
 * m_view is null and handlers that use the view check it first.
 */
#include "ui/preferences/settingprofilewidgetcontroller.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "account_manager/phonenumber.h"
#include "account_manager/velmoraaccount.h"
#include "account_manager/writableprofile.h"
#include "logging/logmanager.h"
#include "object_library/avatardata.h"
#include "shared_holders/avatarbase.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/cards/bigavatarwindow.h"
#include "ui/linux/platform.h"
#include "ui/preferences/settingprofilewidget.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/countrycodelist.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/validator.h"
#include "welkin/welkinmanager.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace desktop_ui {

namespace {

// Looked up on every call instead of cached, so each handler sees the present session; every
// caller treats a null result as no session and does nothing.
std::shared_ptr<account_manager::CurrentUser> currentUser()
{
    return account_manager::AccountManager::getInstance()->getCurrentUser();
}

QString windowText(const char* text)
{
    // Every user-visible string here shares the "SettingWindowClass" translation context.
    return QCoreApplication::translate("SettingWindowClass", text);
}

// The English name of each country by its code, as the country list holds
// it before translation: a country stored in another interface language's
// days is still found.
const QHash<QString, QString>& englishCountryNames()
{
    // Built once on the first call and reused. If the resource cannot be opened or parsed, the map
    // stays empty and every country item gets empty data.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> byCode;
        QFile file(CountryCodeList::resourcePath);
        QDomDocument document;
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
            return byCode;
        const QDomNodeList countries = document.elementsByTagName(QStringLiteral("Country"));
        for (int i = 0; i < countries.size(); ++i) {
            const QDomElement element = countries.at(i).toElement();
            // If a code appears twice, the later element replaces the earlier one.
            byCode.insert(element.attribute(QStringLiteral("code")), element.attribute(QStringLiteral("name")));
        }
        return byCode;
    }();
    return names;
}

} // namespace

SettingProfileWidgetController::SettingProfileWidgetController(SettingProfileWidget* view)
    : m_view(view)
{
    LOG_ENTRY(MEMORY) << "SettingProfileWidgetController";
    // Without a view, nothing is filled or connected, and m_open false keeps the destructor from
    // cancelling.
    if (!view) {
        m_open = false;
        return;
    }
    // Parenting ties the controller's lifetime to the view; the destructor then cancels anything
    // still staged.
    setParent(view);
    // Filling comes before connecting, so setting the loaded gender, country and date emits no
    // change signals to the save slots and stages nothing.
    initializeAccountPage();
    connectSignals();
}

SettingProfileWidgetController::~SettingProfileWidgetController()
{
    LOG_ENTRY(MEMORY) << "~SettingProfileWidgetController";
    // Closed some other way than through close() (its close button, Ctrl+W):
    // what was staged goes.
    if (m_open) {
        m_open = false;
        m_view = nullptr;
        onCancel();
    }
}

void SettingProfileWidgetController::flash()
{
    if (m_view)
        Platform::getInstance()->FocusAndFlash(m_view);
}

void SettingProfileWidgetController::close()
{
    // Runs once: m_open is cleared before view->close(), so a re-entrant call returns, and m_view
    // is null for anything run during closing.
    if (!m_open || !m_view)
        return;
    m_open = false;
    SettingProfileWidget* view = m_view;
    m_view = nullptr;
    view->close();
}

void SettingProfileWidgetController::fillCombos()
{
    if (!m_view)
        return;
    // Empty first entry, so a profile with no country shows a blank choice.
    m_view->cmbMyCountry->addItem(QString());
    const QHash<QString, QString>& english = englishCountryNames();
    for (const CountryCodeList::Country& country : CountryCodeList::getInstance()->getCountries())
        m_view->cmbMyCountry->addItem(country.name, english.value(country.code));
    for (const GenderList::Gender& gender : GenderList::getInstance()->getGenders())
        m_view->cmbGender->addItem(gender.name);
    m_view->cmbGender->setCurrentIndex(0);
}

void SettingProfileWidgetController::initializeAccountPage()
{
    fillCombos();
    const auto user = currentUser();
    // The combos are filled even without a user; only the user's values are skipped.
    if (!user || !m_view)
        return;
    // A picture upload started from an earlier window may still be running; its buttons start
    // disabled.
    setAvatarSavingStatus(user->isSavingAvatar());
    if (const auto avatar = user->getAvatar()) {
        connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                &SettingProfileWidgetController::onAvatarDataChanged);
        // The last data already held is shown right away instead of waiting for the refresh to
        // report.
        avatar->refresh();
        onAvatarDataChanged(user->getLastAvatarData());
    }
    if (const auto profile = user->getWritableProfile()) {
        // The stored code is mapped to its display name. If no item matches, the first gender set
        // by fillCombos stays.
        const int genderIndex =
            m_view->cmbGender->findText(GenderList::getInstance()->getGenderName(profile->getField(QStringLiteral("gender"))).name);
        if (genderIndex >= 0)
            m_view->cmbGender->setCurrentIndex(genderIndex);

        // Both editors are hidden, then one is shown. Empty fields give toInt() 0, and
        // QDate(0,0,0) is invalid, so lineDate shows; month "13" likewise fails.
        m_view->cmbDate->hide();
        m_view->lineDate->hide();
        const QDate birthday(profile->getField(QStringLiteral("birth_year")).toInt(),
                             profile->getField(QStringLiteral("birth_month")).toInt(),
                             profile->getField(QStringLiteral("birth_dayofmonth")).toInt());
        if (birthday.isValid()) {
            m_view->cmbDate->setDate(birthday);
            m_view->cmbDate->show();
            // Marks the loaded date as chosen, so cmbDate losing focus does not clear it.
            birthDateChosen = true;
        } else {
            m_view->lineDate->show();
        }
        m_view->txtCity->setText(profile->getField(QStringLiteral("locality")));
        const QString country = profile->getField(QStringLiteral("country"));
        // Text match first, then the English name kept in item data. For example, a stored
        // "Germany" whose item text is translated differently fails findText but matches findData.
        int countryIndex = m_view->cmbMyCountry->findText(country);
        if (countryIndex < 0 && !country.isEmpty())
            countryIndex = m_view->cmbMyCountry->findData(country);
        if (countryIndex >= 0)
            m_view->cmbMyCountry->setCurrentIndex(countryIndex);
        m_view->txtState->setText(profile->getField(QStringLiteral("region")));
    }
    if (const auto account = user->getVelmoraAccount()) {
        m_view->txtEmail->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QRegularExpression::anchoredPattern(
                QStringLiteral("^$|^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,4}$"))),
            m_view->txtEmail));
        m_view->txtEmail->setText(account->getEmail());
        m_view->txtVelmoraId->setText(account->getUsername());
    }
    if (const auto phone = user->getPhoneNumber()) {
        // An empty stored number leaves the entry as it was built.
        if (!phone->getPhoneNumber().isEmpty())
            m_view->phoneEntry->setNumber(phone->getPhoneNumber());
    }
    m_view->txtPersonalMessage->setText(user->getPersonalMessage());
    m_view->txtDisplayName->setText(user->getAlias());
    setInitialPosition();
}

void SettingProfileWidgetController::setInitialPosition()
{
    // Cursor at the start, so long values show their beginning, not their end.
    m_view->txtDisplayName->setCursorPosition(0);
    m_view->txtCity->setCursorPosition(0);
    m_view->txtPersonalMessage->setCursorPosition(0);
    m_view->txtState->setCursorPosition(0);
    m_view->phoneEntry->changePosition();
}

void SettingProfileWidgetController::connectSignals()
{
    connect(m_view->btnAvatarRemove, &QPushButton::clicked, this, &SettingProfileWidgetController::onRemoveAvatar);
    connect(m_view->btnAvatarChange, &QPushButton::clicked, this, &SettingProfileWidgetController::onChangeAvatar);
    connect(m_view->cmbGender, &QComboBox::currentTextChanged, this, &SettingProfileWidgetController::onSaveGender);
    connect(m_view->cmbMyCountry, &QComboBox::currentTextChanged, this, &SettingProfileWidgetController::onSaveCountry);
    connect(m_view->cmbDate, &QDateEdit::dateChanged, this, &SettingProfileWidgetController::onBirthDayChanged);
    connect(m_view->btnOk, &QPushButton::clicked, this, &SettingProfileWidgetController::onSave);
    connect(m_view->btnCancel, &QPushButton::clicked, this, &SettingProfileWidgetController::onCancel);
    connect(m_view->lblAvatarWidget, &AvatarWidget::clicked, this, &SettingProfileWidgetController::onAvatarClicked);
    connect(m_view->btnWelkin, &QPushButton::clicked, this, &SettingProfileWidgetController::onWelkinClicked);
    // Event filters drive the date placeholder swap and the phone-country hover look in
    // eventFilter.
    m_view->lineDate->installEventFilter(this);
    m_view->cmbDate->installEventFilter(this);
    QComboBox* country = m_view->phoneEntry->cmbCountry;
    country->setProperty("Hover", false);
    // Setting the style again makes the style read the changed "Hover" property.
    country->setStyle(QApplication::style());
    country->installEventFilter(this);
}

// Writes straight into the writable profile, which is why cancelling needs discardChanges.
// Clearing the edit's modified flag keeps saveProfileValues from writing it again.
void SettingProfileWidgetController::setProfile(const QString& key, const QString& value, QLineEdit* edit)
{
    const auto user = currentUser();
    const auto profile = user ? user->getWritableProfile() : nullptr;
    if (!profile)
        return;
    // Compared with what this window staged last, else with the loaded
    // value: going back to the loaded value must undo an earlier change.
    const QString current = m_staged.contains(key) ? m_staged.value(key) : profile->getField(key);
    if (current == value)
        return;
    profile->setField(key, value);
    m_staged.insert(key, value);
    if (edit)
        edit->setModified(false);
}

void SettingProfileWidgetController::onSaveGender(const QString&)
{
    if (!m_view)
        return;
    // The shown, translated text is turned back into the stored code.
    setProfile(QStringLiteral("gender"),
               GenderList::getInstance()->getGenderTranslated(m_view->cmbGender->currentText()).code, nullptr);
}

void SettingProfileWidgetController::onSaveCountry(const QString&)
{
    if (!m_view)
        return;
    // Stores the item's translated text, which is why loading also tries the English data. The
    // blank first item stores an empty country.
    setProfile(QStringLiteral("country"), m_view->cmbMyCountry->currentText(), nullptr);
}

void SettingProfileWidgetController::onBirthDayChanged(const QDate& date)
{
    // Written day, month, then year; each is skipped when unchanged.
    setProfile(QStringLiteral("birth_dayofmonth"), QString::number(date.day()), nullptr);
    setProfile(QStringLiteral("birth_month"), QString::number(date.month()), nullptr);
    setProfile(QStringLiteral("birth_year"), QString::number(date.year()), nullptr);
    birthDateChosen = true;
}

void SettingProfileWidgetController::clearBirthDay()
{
    // Empty strings stand for no birth date; they are compared like any other value in setProfile.
    setProfile(QStringLiteral("birth_dayofmonth"), QString(), nullptr);
    setProfile(QStringLiteral("birth_month"), QString(), nullptr);
    setProfile(QStringLiteral("birth_year"), QString(), nullptr);
}

void SettingProfileWidgetController::showComboDate(bool show)
{
    if (!m_view)
        return;
    // Showing the editor stages its current date at once; hiding it clears the stored date.
    if (show)
        onBirthDayChanged(m_view->cmbDate->date());
    else
        clearBirthDay();
    m_view->lineDate->setVisible(!show);
    m_view->cmbDate->setVisible(show);
    // Reset after onBirthDayChanged set it. So after the editor opens, only a real dateChanged
    // marks the date chosen; leaving without one clears it again in eventFilter.
    birthDateChosen = false;
    m_view->lineDate->deselect();
}

void SettingProfileWidgetController::clearDate()
{
    showComboDate(false);
    clearBirthDay();
    // Focus moves away so the now-hidden editor does not keep it.
    if (m_view)
        m_view->txtCity->setFocus(Qt::OtherFocusReason);
}

bool SettingProfileWidgetController::eventFilter(QObject* watched, QEvent* event)
{
    if (m_view) {
        // Focus on the placeholder swaps in the date editor and hands it the focus.
        if (watched == m_view->lineDate && event->type() == QEvent::FocusIn) {
            showComboDate(true);
            m_view->cmbDate->setFocus(Qt::OtherFocusReason);
        } else if (watched == m_view->cmbDate) {
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                // Escape leaves the editor; the focus-out that follows clears the date unless one
                // was chosen. Returning true keeps the editor from seeing the key.
                if (key == Qt::Key_Escape) {
                    m_view->txtCity->setFocus(Qt::OtherFocusReason);
                    return true;
                }
                // Backspace or Delete clears the whole date instead of editing one section.
                if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
                    clearDate();
                    return true;
                }
            } else if (event->type() == QEvent::FocusOut && !birthDateChosen) {
                clearDate();
                return true;
            }
        } else if (watched == m_view->phoneEntry->cmbCountry
                   && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
            m_view->phoneEntry->cmbCountry->setProperty("Hover", event->type() == QEvent::Enter);
            m_view->phoneEntry->cmbCountry->setStyle(QApplication::style());
        }
    }
    // Every event is also passed on, including the handled lineDate focus-in.
    return QObject::eventFilter(watched, event);
}

void SettingProfileWidgetController::onSave()
{
    // A second OK during a save is ignored.
    if (m_saving)
        return;
    // The validators may open modal boxes whose event loop can delete this controller, so it is
    // checked after each one.
    QPointer<SettingProfileWidgetController> self(this);
    if (!validatePhoneNumber() || !self)
        return;
    if (!validateEmail() || !self)
        return;
    // Text fields are written only after both validations pass; a failed check leaves them
    // unwritten.
    saveProfileValues();
    const auto user = currentUser();
    if (!user) {
        close();
        return;
    }
    setSaving(true);
    // UniqueConnection keeps repeated saves from connecting the handler twice.
    connect(user.get(), &account_manager::CurrentUser::notifySaveCompleted, this,
            &SettingProfileWidgetController::onCurrentUserSaveCompleted, Qt::UniqueConnection);
    // A save still under way takes no other: this one goes after its verdict.
    if (!user->save() && self)
        m_saveAgain = true;
}

void SettingProfileWidgetController::onCurrentUserSaveCompleted(bool ok, error_codes::CurrentUserSaveError error)
{
    // Ignored unless this window has a save running; onCancel clears m_saving, so late reports do
    // nothing.
    if (!m_saving)
        return;
    const auto user = currentUser();
    if (m_saveAgain && user) {
        m_saveAgain = false;
        // A queued second save keeps the connection and waits for its own result. If save()
        // refuses again, this result is reported.
        if (user->save())
            return;
    }
    if (user)
        disconnect(user.get(), &account_manager::CurrentUser::notifySaveCompleted, this,
                   &SettingProfileWidgetController::onCurrentUserSaveCompleted);
    setSaving(false);
    if (ok) {
        // A successful save closes the window.
        close();
        return;
    }
    LOG_ENTRY(WARNING) << "onCurrentUserSaveCompleted" << ": the profile was not saved, error " << int(error);
    // Told once the sender is done with its signal; the window may be gone
    // by then.
    QMetaObject::invokeMethod(
        this, [this, error] { showSaveError(error); }, Qt::QueuedConnection);
}

void SettingProfileWidgetController::setSaving(bool saving)
{
    m_saving = saving;
    if (!m_view)
        return;
    // Nothing typed meanwhile could be part of the save under way.
    m_view->fmCentral->setEnabled(!saving);
    m_view->btnOk->setEnabled(!saving);
    if (saving)
        m_view->setCursor(Qt::BusyCursor);
    else
        m_view->unsetCursor();
}

// Takes the error bits combined. For example, profile plus phone bits give two lines and the
// connection hint; no known bit gives the generic profile line.
void SettingProfileWidgetController::showSaveError(int errorBits)
{
    if (!m_view)
        return;
    QStringList lines;
    if (errorBits & error_codes::PROFILE_SAVE_ERROR)
        lines << windowText("Your profile could not be saved.");
    if (errorBits & error_codes::PHONE_NUMBER_SAVE_ERROR)
        lines << windowText("Your phone number could not be saved.");
    if (errorBits & error_codes::ACCOUNT_DATA_SAVE_ERROR)
        lines << windowText("Your email address could not be saved.");
    if (lines.isEmpty())
        lines << windowText("Your profile could not be saved.");
    lines << windowText("Please check your connection and try again.");
    messageBox(windowText("Profile not saved"), lines.join(QLatin1Char('\n')));
}

bool SettingProfileWidgetController::validatePhoneNumber()
{
    const auto user = currentUser();
    const auto phone = user ? user->getPhoneNumber() : nullptr;
    // No phone object or no view means nothing to check, so the save goes on.
    if (!phone || !m_view)
        return true;
    const QString number = m_view->phoneEntry->getNumber();
    if (number == phone->getPhoneNumber())
        return true;
    // A valid number is stored together with the chosen country's code. An empty entry clears the
    // number; anything else stops the save.
    if (Validator().validateVelmoraOutPhoneNumber(number)) {
        phone->setPhoneNumber(number);
        phone->setCountry(m_view->phoneEntry->getSelectedCountry().code);
        return true;
    }
    if (m_view->phoneEntry->isEmpty()) {
        phone->setPhoneNumber(QString());
        return true;
    }
    messageBox(windowText("Incorrect phone number"),
               windowText("Please make sure that you are enter a valid phone number format and try again."));
    return false;
}

bool SettingProfileWidgetController::validateEmail()
{
    const auto user = currentUser();
    if (!user || !m_view)
        return true;
    QLineEdit* email = m_view->txtEmail;
    // Focus is cleared so the hasFocus test below cannot reject a field still being typed in.
    email->clearFocus();
    const auto account = user->getVelmoraAccount();
    // An unchanged address passes without validation.
    if (!account || email->text() == account->getEmail())
        return true;
    // An emptied field passes the validator's empty case, so clearing a stored address is accepted
    // and saved.
    if (email->hasAcceptableInput() && email->isModified() && !email->hasFocus()) {
        account->setEmail(email->text());
        return true;
    }
    messageBox(windowText("Incorrect Email address"),
               windowText("The email address you entered is invalid. Please check and try again."));
    return false;
}

void SettingProfileWidgetController::saveProfileValues()
{
    if (!m_view)
        return;
    // Moving focus to OK takes it from every edit, so a field still being typed in counts as
    // edited. A focused date editor with no chosen date is cleared by the focus-out filter.
    m_view->btnOk->setFocus(Qt::OtherFocusReason);
    const auto user = currentUser();
    // Counts only fields changed by the user and no longer focused.
    auto edited = [](const QLineEdit* edit) { return edit->isModified() && !edit->hasFocus(); };
    // The display name and personal message go through the user's own setters, and only when the
    // text differs.
    if (edited(m_view->txtDisplayName) && user && m_view->txtDisplayName->text() != user->getAlias()) {
        user->setAlias(m_view->txtDisplayName->text());
        m_view->txtDisplayName->setModified(false);
    }
    // City and region are staged through setProfile like the other profile fields.
    if (edited(m_view->txtCity))
        setProfile(QStringLiteral("locality"), m_view->txtCity->text(), m_view->txtCity);
    if (edited(m_view->txtPersonalMessage) && user
        && m_view->txtPersonalMessage->text() != user->getPersonalMessage()) {
        user->setPersonalMessage(m_view->txtPersonalMessage->text());
        m_view->txtPersonalMessage->setModified(false);
    }
    if (edited(m_view->txtState))
        setProfile(QStringLiteral("region"), m_view->txtState->text(), m_view->txtState);
}

void SettingProfileWidgetController::onCancel()
{
    // Everything staged or queued is dropped. m_saving false makes a late save report be ignored.
    m_staged.clear();
    m_saveAgain = false;
    m_saving = false;
    if (const auto user = currentUser())
        user->discardChanges();
    close();
}

void SettingProfileWidgetController::setAvatarSavingStatus(bool saving)
{
    if (!m_view)
        return;
    // Change, remove and Welkin are blocked while a picture save runs.
    m_view->btnAvatarChange->setEnabled(!saving);
    m_view->btnAvatarRemove->setEnabled(!saving);
    m_view->btnWelkin->setEnabled(!saving);
    m_view->avatarProgress->setVisible(saving);
}

void SettingProfileWidgetController::onAvatarDataChanged(const QByteArray& data)
{
    // Saving status is refreshed on every change, including ones from the avatar object.
    if (const auto user = currentUser())
        setAvatarSavingStatus(user->isSavingAvatar());
    // Empty data leaves the current picture in place.
    if (!m_view || data.isEmpty())
        return;
    QPixmap picture;
    picture.loadFromData(data);
    m_view->lblAvatarWidget->setPixmap(picture, AvatarWidget::defaultGateway);
    m_view->lblAvatarWidget->repaint();
    // The hover effect is only on a real picture, matching onAvatarClicked, which opens the large
    // view only then.
    m_view->lblAvatarWidget->setHoverEffect(!shared::AvatarBase::isDefaultAvatarData(data));
}

void SettingProfileWidgetController::onChangeAvatar()
{
    QPointer<SettingProfileWidgetController> self(this);
    QString fileName;
    {
        ShowFileDialog dialog(m_view, QCoreApplication::translate("SettingWidgetClass", "Open Image"), QString(),
                              QCoreApplication::translate("SettingWidgetClass",
                                                          "Image Files (*.png *.jpg *.jpeg *.gif *.bmp)"),
                              nullptr);
        const int result = dialog.exec();
        // The session may have ended, and the window with it, meanwhile.
        if (!self || !m_view)
            return;
        if (result != QDialog::Accepted)
            return;
        fileName = dialog.getName();
    }
    if (!fileName.isEmpty())
        useAvatarFile(fileName);
}

bool SettingProfileWidgetController::useAvatarFile(const QString& fileName)
{
    QPixmap picture(fileName);
    // Wider pictures are scaled down to MAX_AVATAR_WIDTH, keeping their aspect ratio.
    if (picture.width() > MAX_AVATAR_WIDTH)
        picture = picture.scaledToWidth(MAX_AVATAR_WIDTH, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An unreadable file gives a null pixmap and returns false without touching the avatar.
    if (picture.isNull() || !picture.save(&buffer, "PNG"))
        return false;
    // The record gets the default height and width, not the picture's own size.
    auto record = std::make_shared<object_library::AvatarData>(bytes, QStringLiteral("PNG"),
                                                               object_library::AvatarData::DEFAULT_HEIGHT,
                                                               object_library::AvatarData::DEFAULT_WIDTH, QString());
    if (const auto user = currentUser()) {
        user->setAvatar(record);
        m_avatarChange = AVATAR_UPLOAD;
        // The encoded size is kept so showAvatarError can tell an oversized picture.
        m_avatarBytes = bytes.size();
        // Shown before the upload starts: an upload that fails at once puts
        // the present picture back.
        onAvatarDataChanged(bytes);
        watchAvatarSave();
    }
    // True whenever the picture was encoded, even with no user.
    return true;
}

void SettingProfileWidgetController::watchAvatarSave()
{
    const auto user = currentUser();
    if (!user)
        return;
    QPointer<SettingProfileWidgetController> self(this);
    // UniqueConnection: each upload or removal calls this, and it needs only one connection.
    connect(user.get(), &account_manager::CurrentUser::notifyAvatarSaveCompleted, this,
            &SettingProfileWidgetController::onCurrentUserAvatarSaveCompleted, Qt::UniqueConnection);
    user->saveOnlyAvatar();
    // saveOnlyAvatar may report at once and delete this controller, so status is read only if it
    // still exists.
    if (self)
        setAvatarSavingStatus(user->isSavingAvatar());
}

void SettingProfileWidgetController::onRemoveAvatar()
{
    const auto user = currentUser();
    // Nothing to remove without an avatar object.
    if (!user || !user->getAvatar())
        return;
    user->removeAvatar();
    m_avatarChange = AVATAR_REMOVAL;
    m_avatarBytes = 0;
    // The default picture is shown right away, before the removal is saved.
    onAvatarDataChanged(shared::AvatarBase::getDefault()->getData());
    watchAvatarSave();
}

void SettingProfileWidgetController::onCurrentUserAvatarSaveCompleted(bool ok, error_codes::CurrentUserSaveError)
{
    const auto user = currentUser();
    if (!user)
        return;
    // Disconnected on every result; the next upload or removal connects again.
    disconnect(user.get(), &account_manager::CurrentUser::notifyAvatarSaveCompleted, this,
               &SettingProfileWidgetController::onCurrentUserAvatarSaveCompleted);
    if (const auto avatar = user->getAvatar())
        onAvatarDataChanged(avatar->getData());
    if (ok) {
        m_avatarChange = NO_AVATAR_CHANGE;
        return;
    }
    LOG_ENTRY(WARNING) << "onCurrentUserAvatarSaveCompleted" << ": the display picture was not saved";
    // Queued so the message box does not open inside the signal emission.
    QMetaObject::invokeMethod(this, &SettingProfileWidgetController::showAvatarError, Qt::QueuedConnection);
}

void SettingProfileWidgetController::showAvatarError()
{
    // Read and reset, so one failure shows at most one box.
    const AvatarChange change = m_avatarChange;
    m_avatarChange = NO_AVATAR_CHANGE;
    if (!m_view || change == NO_AVATAR_CHANGE)
        return;
    QString text;
    if (change == AVATAR_REMOVAL)
        text = windowText("Your display picture could not be removed. Please try again later.");
    else if (m_avatarBytes > shared::AvatarBase::MAX_AVATAR_BYTES_SIZE)
        text = windowText("The picture is larger than 5 MB. Please choose a smaller picture.");
    else
        text = windowText("Your display picture could not be changed. Please try again later.");
    messageBox(windowText("Display Picture"), text);
}

void SettingProfileWidgetController::onAvatarClicked()
{
    const auto user = currentUser();
    if (!user)
        return;
    const auto avatar = user->getAvatar();
    // The default picture has no large view.
    if (avatar && !avatar->isDefaultAvatar())
        BigAvatarOpenWindowsController::getInstance()->OpenBigAvatarWindow(user);
}

void SettingProfileWidgetController::onWelkinClicked()
{
    welkin::WelkinManager* welkin = welkin::WelkinManager::getInstance();
    // No UniqueConnection: repeated clicks before an answer add more pairs, and the first answer
    // removes them all.
    connect(welkin, &welkin::WelkinManager::notifyRequestAvatarShopUrlReady, this,
            &SettingProfileWidgetController::onWelkinAvatarRequestReady);
    connect(welkin, &welkin::WelkinManager::notifyRequestAvatarShopUrlError, this,
            &SettingProfileWidgetController::onWelkinAvatarRequestError);
    welkin->requestAvatarShopUrl();
}

void SettingProfileWidgetController::disconnectWelkin()
{
    // Removes every connection from the WelkinManager to this controller.
    disconnect(welkin::WelkinManager::getInstance(), nullptr, this, nullptr);
}

void SettingProfileWidgetController::onWelkinAvatarRequestReady(command_library::Transaction::TransactionResult result,
                                                                 const QString& url)
{
    // Later answers are ignored, also while the box below is up.
    disconnectWelkin();
    // Any result other than success is shown as unavailable.
    if (result == command_library::Transaction::TRANSACTION_SUCCESS) {
        LOG_ENTRY(DEBUG) << "onWelkinAvatarRequestReady" << " Welkin Avatar Request SUCCESSFUL, openning browser...";
        OpenWindowsController::getInstance()->OpenWelkinWebBrowser(url);
    } else {
        LOG_ENTRY(DEBUG) << "onWelkinAvatarRequestReady" << " Welkin Avatar Request TIMEOUT.";
        showWelkinMessageError();
    }
}

void SettingProfileWidgetController::onWelkinAvatarRequestError(const QString& code)
{
    disconnectWelkin();
    LOG_ENTRY(DEBUG) << "onWelkinAvatarRequestError" << " Welkin Avatar Request ERROR: " << code;
    showWelkinMessageError();
}

void SettingProfileWidgetController::showWelkinMessageError()
{
    messageBox(windowText("Welkin"), windowText("We are sorry, Welkin is not available.\nTry again later."));
}

void SettingProfileWidgetController::messageBox(const QString& title, const QString& text)
{
    // Modal and parented to the view, or unparented once it is closed. Its event loop can run
    // other handlers, so callers check QPointer afterward.
    SafeMessageBox box(m_view);
    box.setIconPixmap(ImageGenerator::getInstance()->GetPixmap(QStringLiteral("velmora-community-64"),
                                                               QStringLiteral(":/communities/")));
    box.setText(title + QStringLiteral("\t\t\t"));
    box.setInformativeText(text);
    box.addButton(QCoreApplication::translate("DialogButtonMessage", "OK"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace desktop_ui
