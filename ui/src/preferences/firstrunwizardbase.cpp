/*
 * Builds the first-run wizard: a QWizard window holding create-account, communities and
 * preferences pages, each wrapping a view with its controller. FirstRunWizardBase creates the
 * window, adds the pages and then makes itself the window's child. The window's WA_DeleteOnClose
 * deletion therefore takes the wizard object with it, and each destructor handles the other being
 * deleted first. Next alone cannot leave the create-account page: it starts registration and
 * waits, and session events then move the wizard on or close it.
 */
#include "ui/preferences/firstrunwizardbase.h"

#include "logging/logmanager.h"
#include "session_manager/sessionmanager.h"
#include "settings/settingsmanager.h"
#include "ui/accounts/communitieswidget.h"
#include "ui/accounts/linux/communitieswidgetcontroller.h"
#include "ui/contactlist/contactlistcontroller.h"
#include "ui/linux/platform.h"
#include "ui/preferences/preferenceswidget.h"
#include "ui/shell/mainwindow.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/signup/createaccountwidget.h"
#include "ui/signup/linux/createaccountwidgetcontroller.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

// True once the session manager reports ESTABLISHED; the create-account page uses it to decide
// whether it may be left.
bool sessionEstablished()
{
    return session_manager::SessionManager::getInstance()->getState() == session_manager::SessionManager::ESTABLISHED;
}

} // namespace

CreateAccountPage::CreateAccountPage(QWidget* parent, std::shared_ptr<object_library::JabberId> domain)
    : QWizardPage(parent)
{
    LOG_ENTRY(MEMORY) << "CreateAccountPage( parent, domain)";
    m_view = new CreateAccountWidget(this);
    m_controller = new CreateAccountWidgetController(m_view, std::move(domain));
    connect(m_controller, &CreateAccountWidgetControllerBase::notifyRegistrationDone, this,
            &CreateAccountPage::notifyRegistrationDone);
    connect(m_controller, &CreateAccountWidgetControllerBase::closeWizard, this, &CreateAccountPage::closeWizard);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    // Registered fields can be read through QWizard::field under these names. The trailing '*'
    // marks them mandatory for QWizard's own completeness check, which isComplete below replaces.
    registerField(QStringLiteral("Username*"), m_view->lineUsername);
    registerField(QStringLiteral("Password*"), m_view->linePassword);
    registerField(QStringLiteral("Password2*"), m_view->lineRepeatPassword);
    registerField(QStringLiteral("Email*"), m_view->lineEmail);
    registerField(QStringLiteral("CaptchaCode*"), m_view->lineCaptchaCode);
    setTitle(QCoreApplication::translate("CreateAccountWidgetClass", "Create Your Velmora Account"));
    // Forwarding completeChanged makes QWizard ask isComplete again, so Next follows the
    // controller's validity.
    connect(m_controller, &CreateAccountWidgetControllerBase::completeChanged, this, &QWizardPage::completeChanged);
    connect(m_controller, &CreateAccountWidgetControllerBase::notifyNextId, this, &CreateAccountPage::onNextId);
}

CreateAccountPage::~CreateAccountPage()
{
    LOG_ENTRY(MEMORY) << "~CreateAccountPage";
}

void CreateAccountPage::initializePage()
{
    m_controller->init();
}

bool CreateAccountPage::isComplete() const
{
    return m_controller->isValid();
}

int CreateAccountPage::nextId() const
{
    // Until the session is established the page names itself as next, and validatePage keeps it
    // from moving anyway.
    return sessionEstablished() ? FirstRunWizardBase::PAGE_COMMUNITIES : FirstRunWizardBase::PAGE_CREATE_ACCOUNT;
}

// Next never moves on from here by itself: with valid input it starts registration and returns
// false. Once the session is established, onEstablished calls next(), this returns true and nextId
// gives the communities page.
bool CreateAccountPage::validatePage()
{
    if (sessionEstablished())
        return true;
    if (m_controller->isValid())
        m_controller->registerAccount();
    return false;
}

// Acts only while this page is showing, so a late signal from the controller cannot advance
// another page.
void CreateAccountPage::onNextId()
{
    // Return in the code field is the Continue button.
    if (wizard() && wizard()->currentPage() == this)
        wizard()->next();
}

QString CreateAccountPage::getUsername() const
{
    return m_view->lineUsername->text();
}

QString CreateAccountPage::getPassword() const
{
    return m_view->linePassword->text();
}

void CreateAccountPage::setSigninIn()
{
    m_controller->setSigningIn();
}

void CreateAccountPage::stopProgress()
{
    m_controller->stopProgress();
}

CommunitiesPage::CommunitiesPage(QWidget* parent)
    : QWizardPage(parent)
{
    LOG_ENTRY(MEMORY) << "CommunitiesPage(QWidget * parent) : QWizardPage(parent)";
    m_view = new CommunitiesWidget(this);
    m_controller = new CommunitiesWidgetController(m_view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setTitle(QCoreApplication::translate("CommunitiesWizard", "Add Contacts"));
    setSubTitle(QCoreApplication::translate("CommunitiesWizard",
                                            "Connect with all your contacts from Yahoo, Windows Live Messenger, "
                                            "Facebook, Google and other communities by submitting your login details."));
}

CommunitiesPage::~CommunitiesPage()
{
    LOG_ENTRY(MEMORY) << "~CommunitiesPage()";
}

void CommunitiesPage::initializePage()
{
    m_controller->init();
}

// Always the preferences page, whatever the default id order would give.
int CommunitiesPage::nextId() const
{
    return FirstRunWizardBase::PAGE_PREFERENCES;
}

PreferencesPage::PreferencesPage(QWidget* parent)
    : QWizardPage(parent)
{
    LOG_ENTRY(MEMORY) << "PreferencesPAge(parent)";
    m_view = new PreferencesWidget(this);
    m_controller = new PreferencesWidgetController(m_view);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    setTitle(QCoreApplication::translate("PreferencesPage", "Personal Preferences"));
    setSubTitle(QCoreApplication::translate("PreferencesPage", "Customize Velmora to your personal preferences"));
    setPixmap(QWizard::BackgroundPixmap, QPixmap(QStringLiteral(":/first_run/wizard_background.png")));
}

PreferencesPage::~PreferencesPage()
{
    LOG_ENTRY(MEMORY) << "~PreferencesPage";
}

void PreferencesPage::setAutomaticSignin(bool checked)
{
    m_view->checkAutomaticSignin->setChecked(checked);
}

// Has no parent, so it is a top-level window.
FirstRunWizardWindow::FirstRunWizardWindow()
    : QWizard(nullptr)
{
    setObjectName(QStringLiteral("FirstRunWizard"));
}

FirstRunWizardWindow::~FirstRunWizardWindow()
{
    // Read by ~FirstRunWizardBase through isDying, so the wizard does not delete this window a
    // second time while this destructor runs.
    m_dying = true;
    // The wizard living as this window's child goes first, while this is
    // still a whole window for it to look at (once QWidget's destructor
    // deletes the children, it no longer is one).
    const QList<FirstRunWizardBase*> wizards = findChildren<FirstRunWizardBase*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(wizards);
}

FirstRunWizardBase::FirstRunWizardBase(std::shared_ptr<object_library::JabberId> domain)
    : m_domain(std::move(domain))
{
    LOG_ENTRY(MEMORY) << "FirstRunWizardBase(domain)";
    m_window = new FirstRunWizardWindow();
    addPages();
    // Closing the window schedules its deletion, which also takes this object once it is the
    // window's child.
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setWindowTitle(QCoreApplication::translate("FirstRunWizard", "Velmora Setup Assistant"));
    m_window->setButtonText(QWizard::NextButton, QCoreApplication::translate("FirstRunWizard", "Next >"));
    m_window->setButtonText(QWizard::CancelButton, QCoreApplication::translate("FirstRunWizard", "Cancel"));
    m_window->setOption(QWizard::NoBackButtonOnStartPage, true);
    Platform::getInstance()->removeWhatsThisIcon(m_window);
    // Set after the pages exist; from here on this object lives and dies with the window.
    setParent(m_window);
    Platform::getInstance()->setWindowShortcuts(m_window);
    Platform::getInstance()->resetWindowIcon(m_window);
    connect(m_window.data(), &QWizard::currentIdChanged, this, &FirstRunWizardBase::onPageChanged);
}

FirstRunWizardBase::~FirstRunWizardBase()
{
    LOG_ENTRY(MEMORY) << "~FirstRunWizardBase()";
    // Emitted before any teardown, so receivers hear of it while the window still exists.
    Q_EMIT deleteWizard();
    // Deleted by someone other than the window (the sign-in screen drops a
    // hidden wizard): the window goes too.
    if (m_window && !m_window->isDying()) {
        FirstRunWizardWindow* window = m_window.data();
        // Detached first, so deleting the window does not delete this object again from its child
        // list.
        setParent(nullptr);
        delete window;
    }
}

void FirstRunWizardBase::addPages()
{
    // The pages are parented to the window, and their QPointer members go null if the window
    // deletes them.
    m_createAccountPage = new CreateAccountPage(m_window, m_domain);
    connect(m_createAccountPage.data(), &CreateAccountPage::notifyRegistrationDone, this,
            &FirstRunWizardBase::notifyRegistrationDone);
    connect(m_createAccountPage.data(), &CreateAccountPage::closeWizard, this,
            &FirstRunWizardBase::onCloseWizardFired);
    m_window->setPage(PAGE_CREATE_ACCOUNT, m_createAccountPage);
    m_communitiesPage = new CommunitiesPage(m_window);
    m_window->setPage(PAGE_COMMUNITIES, m_communitiesPage);
    m_preferencesPage = new PreferencesPage(m_window);
    m_window->setPage(PAGE_PREFERENCES, m_preferencesPage);
}

void FirstRunWizardBase::show()
{
    if (!m_window)
        return;
    // Laid out and sized as showing it would (its first page, then the size
    // its pages ask for) and mapped once: hiding and showing again a window
    // the window manager is still mapping has left it unexposed on X.
    if (m_window->currentId() == -1)
        m_window->restart();
    m_window->ensurePolished();
    // adjustSize runs only when nothing has sized the window yet; minimum and maximum are then
    // pinned to that size, so it cannot be resized.
    if (!m_window->testAttribute(Qt::WA_Resized))
        m_window->adjustSize();
    m_window->setSizeGripEnabled(false);
    m_window->setMinimumSize(m_window->size());
    m_window->setMaximumSize(m_window->size());
    m_window->show();
    // Places the wizard beside the main window without changing its y: to the left if it fits
    // between x 0 and the main window, otherwise to the right if it fits within the screen width,
    // otherwise it is not moved. Example: main window at x 100 and 400 wide, screen 1920, wizard
    // 600 wide; 600 < 100 fails, 600 <= 1920 - 400 - 100 = 1420 holds, so x becomes 500. With no
    // screen the width is 0, and only the left placement can apply.
    MainWindowController* main = MainWindowController::getInstance();
    QWidget* mainWindow = main ? main->getMainWindow() : nullptr;
    if (mainWindow) {
        const int width = m_window->width();
        const int x = mainWindow->x();
        const int mainWidth = mainWindow->width();
        QScreen* screen = mainWindow->screen();
        const int screenWidth = screen ? screen->geometry().width() : 0;
        if (width < x)
            m_window->move(x - width, m_window->y());
        else if (width <= screenWidth - mainWidth - x)
            m_window->move(x + mainWidth, m_window->y());
    }
}

bool FirstRunWizardBase::isVisible() const
{
    return m_window && m_window->isVisible();
}

void FirstRunWizardBase::signinStarted()
{
    // Affects only the create-account page, and only while it is showing.
    if (m_window && m_window->currentId() == PAGE_CREATE_ACCOUNT && m_createAccountPage)
        m_createAccountPage->setSigninIn();
}

QString FirstRunWizardBase::getRegisteredUsername() const
{
    // Empty once the page has been deleted.
    return m_createAccountPage ? m_createAccountPage->getUsername() : QString();
}

QString FirstRunWizardBase::getRegisteredPassword() const
{
    return m_createAccountPage ? m_createAccountPage->getPassword() : QString();
}

void FirstRunWizardBase::onEstablished()
{
    // Acts only while the create-account page is current, so a session established later does not
    // move the wizard again.
    if (!m_window || m_window->currentId() != PAGE_CREATE_ACCOUNT)
        return;
    // Offline contacts are shown for a new account, both in the settings and in the contact list.
    settings::SettingsManager::setBehaviorSetting(settings::HideOfflineContacts, false);
    if (MainWindowController* main = MainWindowController::getInstance())
        main->toggleShowOfflineContacts();
    ContactListController::getInstance()->setOfflineContactsHidden(false, true);
    // Progress stops before next(), which now passes validatePage because the session is
    // established.
    if (m_createAccountPage)
        m_createAccountPage->stopProgress();
    m_window->next();
    if (m_preferencesPage)
        m_preferencesPage->setAutomaticSignin(true);
}

void FirstRunWizardBase::closeOnSessionLoss()
{
    if (!m_window)
        return;
    if (m_window->currentId() == PAGE_CREATE_ACCOUNT && m_createAccountPage)
        m_createAccountPage->stopProgress();
    // Ends the wizard: closing schedules deletion of the window and, with it, of this object.
    m_window->close();
}

void FirstRunWizardBase::onSessionEnded(error_codes::SessionEndedCause)
{
    closeOnSessionLoss();
}

void FirstRunWizardBase::onSignInError(error_codes::SignInError)
{
    closeOnSessionLoss();
}

void FirstRunWizardBase::onCloseWizardFired()
{
    if (m_window)
        m_window->close();
}

// Back is disabled on the communities page, so the wizard cannot return to the create-account page
// once it has moved on.
void FirstRunWizardBase::onPageChanged(int id)
{
    if (id == PAGE_COMMUNITIES && m_window) {
        if (QAbstractButton* back = m_window->button(QWizard::BackButton))
            back->setEnabled(false);
    }
}

} // namespace desktop_ui
