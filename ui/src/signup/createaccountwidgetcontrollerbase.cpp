/*
 * Checks the new-account form and drives one registration object through captcha, posting and
 * result. The constructor puts pattern validators on the text fields and filters their focus and
 * key events. It then starts the progress animation, obtains the registration from a replaceable
 * maker and shows the captcha loading page. Each registration state change moves the form between
 * loading, picture, per-field refusal messages, done and failed. isValid runs on every focus-out
 * and recomputes validity from all fields. It shows a field's message only after the user has
 * edited and left that field. Error boxes are modal and are raised through queued calls guarded by
 * QPointer, in case the controller dies while a box is open.
 */
#include "ui/signup/createaccountwidgetcontrollerbase.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "registration/registrationimplementation.h"
#include "ui/calls/phonenumberentrywidget.h"
#include "ui/signup/createaccountwidget.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/validator.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>

namespace desktop_ui {

namespace {

// Same translation context as the form, so texts shared with it translate alike.
QString createAccountText(const char* text)
{
    return QCoreApplication::translate("CreateAccountWidgetClass", text);
}

// The characters a user name, password or captcha code may hold.
const QString& accountCharacters()
{
    // A single character class; callers append a quantifier, so "{3,64}" means 3 to 64 such
    // characters.
    static const QString characters = QStringLiteral("[a-zA-Z0-9\\-_.!~*()=+$,]");
    return characters;
}

CreateAccountWidgetControllerBase::RegistrationMaker& registrationMaker()
{
    // Function-local static, empty until setRegistrationMaker stores one; it must be set before a
    // controller is built to take effect.
    static CreateAccountWidgetControllerBase::RegistrationMaker maker;
    return maker;
}

void showMessage(QLabel* message, QLabel* picture, const QString& text)
{
    message->setText(text);
    picture->show();
}

void clearMessage(QLabel* message, QLabel* picture)
{
    message->clear();
    picture->hide();
}

// Edited by the user and no longer being edited.
bool leftAfterEditing(const QLineEdit* edit)
{
    // A field that is empty or still being typed in gets no message; leaving it after an edit
    // makes its message appear.
    return edit->isModified() && !edit->hasFocus();
}

} // namespace

CreateAccountWidgetControllerBase::CreateAccountWidgetControllerBase(CreateAccountWidget* view,
                                                                     std::shared_ptr<object_library::JabberId> domain)
    : QObject(view)
    , m_view(view)
    , m_domain(std::move(domain))
{
    LOG_ENTRY(MEMORY) << "CreateAccountWidgetControllerBase( parent, domain)";
    // With the anchored pattern, "ab" has too few characters, so hasAcceptableInput is false for
    // it.
    addValidator(m_view->lineUsername, accountCharacters() + QStringLiteral("{3,64}"));
    addValidator(m_view->linePassword, accountCharacters() + QStringLiteral("{5,32}"));
    addValidator(m_view->lineRepeatPassword, accountCharacters() + QStringLiteral("{5,32}"));
    // The "^$" branch accepts an empty e-mail; a given one needs a 2-to-4-letter ending such as
    // ".org".
    addValidator(m_view->lineEmail, QStringLiteral("^$|^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,4}$"));
    addValidator(m_view->lineCaptchaCode, accountCharacters() + QStringLiteral("{3,64}"));
    connectSignals();

    // Parented to the view; it only animates the captcha loading label.
    m_movie = new QMovie(QStringLiteral(":/controls/progress-indicator-16.mng"), QByteArray(), m_view);
    m_movie->start();
    m_view->labelCaptchaProgress->setMovie(m_movie);
    clearErrors();

    const QString domainText = m_domain ? m_domain->toString() : QString();
    // A stored maker replaces the registration manager, with the same domain text and captcha
    // size.
    m_registration = registrationMaker()
                         ? registrationMaker()(domainText, CAPTCHA_WIDTH, CAPTCHA_HEIGHT)
                         : registration::RegistrationManager::getInstance()->createRegistration(
                               domainText, CAPTCHA_WIDTH, CAPTCHA_HEIGHT);
    // Connected before the state check below, so a picture that arrives in between is not missed.
    connect(m_registration.get(), &registration::Registration::notifyRegistrationStateUpdated, this,
            &CreateAccountWidgetControllerBase::onRegistrationStateChanged);
    // Starts on the loading page with the code field disabled and empty.
    showCaptcha(false);
    // The picture may already be there.
    if (m_registration->getState() == registration::Registration::CAPTCHA_READY)
        onRegistrationStateChanged(registration::Registration::CAPTCHA_READY, registration::Registration::CAPTCHA_READY);
}

CreateAccountWidgetControllerBase::~CreateAccountWidgetControllerBase()
{
    LOG_ENTRY(MEMORY) << "~CreateAccountWidgetControllerBase()";
    // Detaches from the registration first, so no state change reaches this half-destroyed
    // controller.
    if (m_registration)
        disconnect(m_registration.get(), nullptr, this, nullptr);
    m_registration.reset();
    if (m_movie) {
        if (m_movie->state() == QMovie::Running)
            m_movie->stop();
        delete m_movie;
    }
}

void CreateAccountWidgetControllerBase::setRegistrationMaker(RegistrationMaker maker)
{
    registrationMaker() = std::move(maker);
}

void CreateAccountWidgetControllerBase::addValidator(QLineEdit* edit, const QString& pattern)
{
    // anchoredPattern makes the whole text match, not just some part of it.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QRegularExpression::anchoredPattern(pattern)), edit));
}

void CreateAccountWidgetControllerBase::connectSignals()
{
    connect(m_view->buttonReloadCaptcha, &QPushButton::clicked, this,
            &CreateAccountWidgetControllerBase::onReloadCaptchaClicked);
    // Leaving the phone combo also triggers a full isValid, which includes the phone check.
    for (QObject* watched : {static_cast<QObject*>(m_view->lineUsername), static_cast<QObject*>(m_view->linePassword),
                             static_cast<QObject*>(m_view->lineRepeatPassword),
                             static_cast<QObject*>(m_view->lineEmail), static_cast<QObject*>(m_view->lineCaptchaCode),
                             static_cast<QObject*>(m_view->widgetPhone->cmbNumber)})
        watched->installEventFilter(this);
}

void CreateAccountWidgetControllerBase::init() {}

void CreateAccountWidgetControllerBase::startMovie()
{
    if (m_movie && m_movie->state() != QMovie::Running)
        m_movie->start();
}

void CreateAccountWidgetControllerBase::stopMovie()
{
    if (m_movie && m_movie->state() == QMovie::Running)
        m_movie->stop();
}

void CreateAccountWidgetControllerBase::clearErrors()
{
    clearMessage(m_view->labelUsernameError, m_view->labelUserErrorPic);
    clearMessage(m_view->labelPasswordError, m_view->labelPasswordErrorPic);
    clearMessage(m_view->labelRepeatPasswordError, m_view->labelRepeatPasswordErrorPic);
    clearMessage(m_view->labelEmailError, m_view->labelEmailErrorPic);
    clearMessage(m_view->labelCaptchaCodeError, m_view->labelCaptchaCodeErrorPic);
    clearMessage(m_view->labelPhoneError, m_view->labelPhoneErrorPic);
}

bool CreateAccountWidgetControllerBase::isValid()
{
    // After posting, success or failure the form is no longer accepted; with no registration it
    // counts as failed.
    const auto state = m_registration ? m_registration->getState() : registration::Registration::REGISTRATION_FAILED;
    if (state == registration::Registration::REGISTRATION_POSTED
        || state == registration::Registration::REGISTRATION_DONE
        || state == registration::Registration::REGISTRATION_FAILED)
        return false;

    // Only a valid user name sets result; each later field can only clear it. A valid name with a
    // bad e-mail gives false.
    bool result = false;
    QLineEdit* user = m_view->lineUsername;
    if (user->hasAcceptableInput()) {
        clearMessage(m_view->labelUsernameError, m_view->labelUserErrorPic);
        result = true;
    } else if (leftAfterEditing(user)) {
        showMessage(m_view->labelUsernameError, m_view->labelUserErrorPic,
                    createAccountText("Must contain between 3 and 64 characters"));
    }

    QLineEdit* password = m_view->linePassword;
    if (password->hasAcceptableInput()) {
        clearMessage(m_view->labelPasswordError, m_view->labelPasswordErrorPic);
    } else {
        if (leftAfterEditing(password))
            showMessage(m_view->labelPasswordError, m_view->labelPasswordErrorPic,
                        createAccountText("Must contain between 5 and 32 characters"));
        result = false;
    }

    QLineEdit* repeat = m_view->lineRepeatPassword;
    // Compared by text only: two empty fields are equal, while the password's own validator still
    // rejects the empty password.
    if (repeat->text() == password->text()) {
        clearMessage(m_view->labelRepeatPasswordError, m_view->labelRepeatPasswordErrorPic);
    } else {
        if (leftAfterEditing(repeat))
            showMessage(m_view->labelRepeatPasswordError, m_view->labelRepeatPasswordErrorPic,
                        createAccountText("Must be equal to Password"));
        result = false;
    }

    QLineEdit* email = m_view->lineEmail;
    if (email->hasAcceptableInput()) {
        clearMessage(m_view->labelEmailError, m_view->labelEmailErrorPic);
    } else {
        if (leftAfterEditing(email))
            showMessage(m_view->labelEmailError, m_view->labelEmailErrorPic, createAccountText("Invalid email address"));
        result = false;
    }

    QLineEdit* code = m_view->lineCaptchaCode;
    if (code->hasAcceptableInput()) {
        clearMessage(m_view->labelCaptchaCodeError, m_view->labelCaptchaCodeErrorPic);
    } else {
        // An empty code is rejected without a message; text typed and left that fails the pattern
        // gets one.
        if (leftAfterEditing(code) && !code->text().isEmpty())
            showMessage(m_view->labelCaptchaCodeError, m_view->labelCaptchaCodeErrorPic,
                        createAccountText("Not the same code as in the picture"));
        result = false;
    }

    // The phone is optional. A number is checked with its spaces removed, and a failure shows at
    // once, without waiting for the user to leave the field.
    if (!m_view->widgetPhone->isEmpty()) {
        const QString number = m_view->widgetPhone->getNumber().remove(QLatin1Char(' '));
        if (!Validator().validatePhoneNumberInternational(number)) {
            showMessage(m_view->labelPhoneError, m_view->labelPhoneErrorPic,
                        createAccountText("Must be in international form"));
            // Returns before the clear below, so the phone message stays on screen.
            return false;
        }
    }
    clearMessage(m_view->labelPhoneError, m_view->labelPhoneErrorPic);
    return result;
}

bool CreateAccountWidgetControllerBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // The result is ignored; the call is made for the messages it shows and clears.
        isValid();
    } else if (event->type() == QEvent::KeyPress && watched->objectName() == QLatin1String("lineCaptchaCode")) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT notifyNextId();
            // Return or Enter in the code field is consumed and becomes notifyNextId instead of
            // reaching the field.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CreateAccountWidgetControllerBase::registerAccount()
{
    if (!m_registration)
        return;
    QString phone;
    QString country;
    if (!m_view->widgetPhone->isEmpty()) {
        // Spaces are removed before sending, and a country is sent only together with a number.
        phone = m_view->widgetPhone->getNumber().remove(QLatin1Char(' '));
        country = m_view->widgetPhone->getSelectedCountry().name;
    }
    const bool accepted =
        m_registration->registerAccount(m_view->lineUsername->text(), m_view->linePassword->text(),
                                        m_view->lineCaptchaCode->text(), m_view->lineEmail->text(), phone, country);
    if (accepted) {
        // The fields lock while the request is out; completeChanged lets listeners recheck whether
        // the form is complete.
        m_view->widgetRegistrationData->setEnabled(false);
        Q_EMIT completeChanged();
        showProgress(createAccountText("Creating new account..."));
    } else {
        showError(createAccountText("Registration error"),
                  createAccountText("We could not process your registration. Please try again later while we look "
                                    "into it."));
    }
}

QString CreateAccountWidgetControllerBase::errorText() const
{
    // The English description serves as the translation key in the "RegistrationError" context.
    const QByteArray english = m_registration->getError().getDescription().toLatin1();
    return QCoreApplication::translate("RegistrationError", english.constData());
}

void CreateAccountWidgetControllerBase::onRegistrationStateChanged(
    registration::Registration::RegistrationState newState, registration::Registration::RegistrationState)
{
    switch (newState) {
    case registration::Registration::CAPTCHA_REQUESTED:
        showCaptcha(false);
        // The movie restarts for each new picture request and stops once the picture is ready.
        startMovie();
        break;
    case registration::Registration::CAPTCHA_READY:
        showCaptcha(true);
        stopMovie();
        break;
    case registration::Registration::REGISTRATION_POSTED:
        startMovie();
        break;
    case registration::Registration::REGISTRATION_REFUSED: {
        // After a refusal the fields unlock so the user can correct them.
        m_view->widgetRegistrationData->setEnabled(true);
        stopProgress();
        const QString text = errorText();
        switch (m_registration->getError().getValue()) {
        case registration::BAD_REQUEST: {
            // The box runs its own loop: not under the sign-up's own call.
            QPointer<CreateAccountWidgetControllerBase> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, text] {
                    if (self)
                        self->showError(createAccountText("Registration Error"), text);
                },
                Qt::QueuedConnection);
            break;
        }
        // A wrong code and a timeout both show under the code field, since a fresh code is needed
        // either way.
        case registration::CAPTCHA_MISMATCH:
        case registration::REQUEST_TIMEOUT:
            showMessage(m_view->labelCaptchaCodeError, m_view->labelCaptchaCodeErrorPic, text);
            break;
        case registration::DUPLICATED_USERNAME:
            showMessage(m_view->labelUsernameError, m_view->labelUserErrorPic, text);
            break;
        // Other refusals show no message; the form is only unlocked again.
        default:
            break;
        }
        stopMovie();
        break;
    }
    case registration::Registration::REGISTRATION_DONE:
        setProgressText(createAccountText("Signing in..."));
        // Setting this flag stops showError from opening any box once the account exists.
        m_registrationFinished = true;
        Q_EMIT notifyRegistrationDone();
        startMovie();
        break;
    case registration::Registration::REGISTRATION_FAILED: {
        // Unlike a refusal, a failure keeps the fields locked.
        m_view->widgetRegistrationData->setEnabled(false);
        const QString text = errorText();
        QPointer<CreateAccountWidgetControllerBase> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, text] {
                if (!self)
                    return;
                self->showError(createAccountText("Service unavailable"), text);
                // The box may have outlived the form (a session end).
                if (!self)
                    return;
                Q_EMIT self->closeWizard();
            },
            Qt::QueuedConnection);
        stopMovie();
        break;
    }
    default:
        stopMovie();
        break;
    }
}

void CreateAccountWidgetControllerBase::showCaptcha(bool ready)
{
    if (!ready) {
        m_view->labelCaptchaProgress->show();
        m_view->widgetCaptcha->setCurrentWidget(m_view->pageCaptchaProgress);
        m_view->lineCaptchaCode->setEnabled(false);
        // A new picture is coming, so any code typed for the old one is cleared.
        m_view->lineCaptchaCode->setText(QString());
        return;
    }
    QPixmap picture;
    // getCaptcha(false) reads the current picture data; the reload button passes true to fetch
    // another one.
    if (!m_registration || !picture.loadFromData(m_registration->getCaptcha(false))) {
        LOG_ENTRY(WARNING) << "showCaptcha" << " captcha could not be loaded";
        // Said in the picture's place, beside the button that fetches
        // another: the code field stays off until a picture shows.
        m_view->labelCaptcha->setText(createAccountText("The picture could not be shown."));
        m_view->labelCaptcha->setWordWrap(true);
        m_view->widgetCaptcha->setCurrentWidget(m_view->pageCaptchaPicture);
        m_view->lineCaptchaCode->setEnabled(false);
        return;
    }
    // Wrapping is turned off again after a failure message, so the pixmap is shown as a plain
    // picture.
    m_view->labelCaptcha->setWordWrap(false);
    m_view->labelCaptcha->setPixmap(picture);
    m_view->widgetCaptcha->setCurrentWidget(m_view->pageCaptchaPicture);
    m_view->lineCaptchaCode->setEnabled(true);
}

void CreateAccountWidgetControllerBase::onReloadCaptchaClicked()
{
    if (m_registration)
        m_registration->getCaptcha(true);
}

void CreateAccountWidgetControllerBase::setSigningIn()
{
    // Earlier field errors are cleared and the fields locked before the progress text is shown.
    clearErrors();
    m_view->widgetRegistrationData->setEnabled(false);
    showProgress(createAccountText("Signing in..."));
}

void CreateAccountWidgetControllerBase::stopProgress() {}

void CreateAccountWidgetControllerBase::showProgress(const QString&) {}

void CreateAccountWidgetControllerBase::setProgressText(const QString&) {}

void CreateAccountWidgetControllerBase::showError(const QString& title, const QString& text)
{
    // Nothing to tell once the account exists, or once the form's window
    // has been closed.
    if (m_registrationFinished || !m_view->window()->isVisible())
        return;
    // The main text is only padding; the message itself goes into the informative text.
    SafeMessageBox box(m_view, QMessageBox::Critical, title, QStringLiteral("\t\t\t"), QMessageBox::NoButton,
                       Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.addButton(QCoreApplication::translate("DialogButtonMessage", "OK"), QMessageBox::AcceptRole);
    box.setInformativeText(text);
    // exec runs a nested event loop until OK is pressed, so other queued events can run during it.
    box.exec();
}

} // namespace desktop_ui
