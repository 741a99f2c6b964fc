/*
 * Shows a contact's large picture in its own dialog and keeps a registry of such dialogs, one per
 * contact address. OpenBigAvatarWindow either brings an existing dialog forward or creates a
 * dialog together with a controller that parents itself to it. The controller first shows the
 * ordinary avatar, waits for the large one with a loading animation, and stops waiting after a
 * shared timeout. The window reports its closing through notifyClose, and the registry removes the
 * entry both then and on destruction. When the session ends, the window controllers and the
 * registry close their windows.
 */
#include "ui/cards/bigavatarwindow.h"

#include "logging/logmanager.h"
#include "object_library/jabberid.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"
#include "ui/contactlist/bigavataractionmenu.h"
#include "ui/linux/platform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QStatusBar>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

// Loading timeout in milliseconds, shared by every controller; a new value only affects timers
// started afterwards.
int g_loadingTimeout = 20000;

} // namespace

// ------------------------------------------------------------------ form

void Ui_BigAvatarWindowClass::setupUi(QDialog* window)
{
    // The object name is set only when the caller has not already given one.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("BigAvatarWindowClass"));
    window->resize(480, 480);
    window->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    window->setSizeGripEnabled(false);
    window->setProperty("White", true);
    // Removes the frame's and list views' borders and paints their background white.
    window->setStyleSheet(QStringLiteral("QFrame#frame, QListView{\n    border:none;\n    border:0px;\n"
                                         "    background-color:white;\n}"));
    verticalLayout = new QVBoxLayout(window);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(window);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    lblAvatar = new QLabel(frame);
    lblAvatar->setObjectName(QStringLiteral("lblAvatar"));
    // The label starts as 480 by 480; resizeLabel later keeps it square and centred in the frame.
    lblAvatar->setGeometry(0, 0, 480, 480);
    lblAvatar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Scaled contents stretch the pixmap to the label's size, whatever the picture's own size is.
    lblAvatar->setScaledContents(true);
    lblAvatar->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblAvatar->setTextInteractionFlags(Qt::NoTextInteraction);
    verticalLayout->addWidget(frame);
    retranslateUi(window);
}

void Ui_BigAvatarWindowClass::retranslateUi(QDialog* window)
{
    window->setWindowTitle(QCoreApplication::translate("BigAvatarWindowClass", "Display picture"));
    lblAvatar->setText(QString());
}

// ---------------------------------------------------------------- window

BigAvatarWindow::BigAvatarWindow(QWidget* parent)
    : QDialog(parent)
{
    // Closing deletes the dialog, which emits destroyed and removes it from the registry.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setupUi(this);
    Platform* platform = Platform::getInstance();
    platform->setWindowIcon(this, ImageGenerator::WindowIconType(0));
    setFocusPolicy(Qt::StrongFocus);
    platform->setWindowShortcuts(this);
    platform->setDisableInTaskBar(this);
    platform->activateEscKey(this);
    // The loading label is not placed in the layout; resizeLabel positions it by hand over the
    // frame.
    addLoadingLabel();
    addStatusBar();
    LOG_ENTRY(MEMORY) << "BigAvatarWindow";
}

BigAvatarWindow::~BigAvatarWindow()
{
    Platform::getInstance()->cleanUpDisableInTaskBar(this);
    LOG_ENTRY(MEMORY) << "~BigAvatarWindow";
}

void BigAvatarWindow::addLoadingLabel()
{
    m_loading = new QLabel(this);
    m_loading->setObjectName(QStringLiteral("lblLoading"));
    m_loading->setVisible(true);
    m_loading->resize(32, 32);
    // The movie is parented to the label, so it is deleted together with the label.
    m_loading->setMovie(new QMovie(QStringLiteral(":/controls/progress-indicator.mng"), QByteArray(), m_loading));
}

void BigAvatarWindow::addStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setSizeGripEnabled(false);
    // The status bar sits below the frame, which takes the remaining space.
    verticalLayout->addWidget(m_statusBar);
}

void BigAvatarWindow::showLoadingMovie(bool on)
{
    // The movie is started or stopped together with the label's visibility, so it does not run
    // while hidden.
    if (QMovie* movie = m_loading->movie()) {
        if (on)
            movie->start();
        else
            movie->stop();
    }
    m_loading->setVisible(on);
    // Raised so the indicator is drawn above the frame and the picture it holds.
    if (on)
        m_loading->raise();
}

void BigAvatarWindow::resizeLabel()
{
    // For a 480 by 300 frame, side is 300, the avatar moves to (90, 0) and the 32-pixel indicator
    // to (224, 134).
    const int side = qMin(frame->width(), frame->height());
    lblAvatar->resize(side, side);
    lblAvatar->move((frame->width() - side) / 2, (frame->height() - side) / 2);
    m_loading->move((frame->width() - m_loading->width()) / 2, (frame->height() - m_loading->height()) / 2);
}

void BigAvatarWindow::resizeEvent(QResizeEvent* event)
{
    resizeLabel();
    QDialog::resizeEvent(event);
}

void BigAvatarWindow::closeEvent(QCloseEvent* event)
{
    // Emitted before the base close handling, so the registry drops this window's entry.
    Q_EMIT notifyClose();
    QDialog::closeEvent(event);
}

void BigAvatarWindow::reject()
{
    // Hidden first, so that the close that follows is not refused by the
    // dialog's own close handling (which rejects a visible dialog).
    QDialog::reject();
    close();
}

// ------------------------------------------------------------ controller

QMap<shared::VelmoraGatewaysEnum, int> BigAvatarWindowController::openingSizes;

// Static, so it changes the timeout for all controllers created or restarted afterwards.
void BigAvatarWindowController::setLoadingTimeout(int milliseconds)
{
    g_loadingTimeout = milliseconds;
}

// Sizes in pixels, used for the side of the square window that opens for a contact on that
// gateway.
void BigAvatarWindowController::fillOpeningSizes()
{
    openingSizes.insert(shared::VELMORA_GATEWAY, 480);
    openingSizes.insert(shared::BOT_GATEWAY, 480);
    openingSizes.insert(shared::MYSPACE_GATEWAY, 170);
    openingSizes.insert(shared::OVI_GATEWAY, 150);
    openingSizes.insert(shared::HYVES_GATEWAY, 240);
    openingSizes.insert(shared::MSN_GATEWAY, 192);
    openingSizes.insert(shared::FACEBOOK_GATEWAY, 192);
    openingSizes.insert(shared::FB_GATEWAY, 192);
    openingSizes.insert(shared::GTALK_GATEWAY, 192);
    openingSizes.insert(shared::YAHOO_GATEWAY, 192);
    openingSizes.insert(shared::SKYPE_GATEWAY, 192);
    openingSizes.insert(shared::TWITTER_GATEWAY, 146);
    openingSizes.insert(shared::GADUGADU_GATEWAY, 140);
    openingSizes.insert(shared::ICQ_GATEWAY, 128);
    openingSizes.insert(shared::AIM_GATEWAY, 96);
}

// Filled on first use; a gateway not in the table gets 128.
int BigAvatarWindowController::openingSize(const shared::VelmoraGatewaysEnum& kind)
{
    if (openingSizes.isEmpty())
        fillOpeningSizes();
    return openingSizes.value(kind, 128);
}

BigAvatarWindowController::BigAvatarWindowController(BigAvatarWindow* window,
                                                     std::shared_ptr<shared::ContactBase> contact)
{
    // The table is filled here too, because the constructor can run before openingSize is first
    // called.
    if (openingSizes.isEmpty())
        fillOpeningSizes();
    // Without a window the controller returns here, before anything is connected or parented.
    if (!window)
        return;
    LOG_ENTRY(MEMORY) << "BigAvatarWindowController";
    m_window = window;
    m_contact = std::move(contact);
    // Parented to the window, so the controller is deleted along with it.
    setParent(window);
    // Without a contact the window stays empty and no loading indicator runs.
    if (!m_contact)
        return;
    // Indicator and timer start first; setAvatarData may turn them off straight away when no large
    // picture can arrive.
    window->showLoadingMovie(true);
    restartTimer();
    setAvatarData();
    window->lblAvatar->setContextMenuPolicy(Qt::CustomContextMenu);
    window->statusBar()->showMessage(m_contact->getName(), 0);
    connect(window->lblAvatar, &QLabel::customContextMenuRequested, this,
            &BigAvatarWindowController::onMenuRequested);
    connect(m_contact.get(), &shared::ContactBase::notifyStateChanged, this,
            &BigAvatarWindowController::onContactStateChanged);
    // adjustSize runs first so the status bar has its real height when the window is sized.
    window->adjustSize();
    // For an MSN contact size is 192, so the window becomes 192 wide and 192 plus the status-bar
    // height tall, and it cannot be shrunk below that.
    const int size = openingSize(m_contact->getGateway());
    window->resize(size, size + window->statusBar()->height());
    window->setMinimumSize(window->size());
}

BigAvatarWindowController::~BigAvatarWindowController()
{
    LOG_ENTRY(MEMORY) << "~BigAvatarWindowController";
}

void BigAvatarWindowController::setAvatarData()
{
    if (!m_contact)
        return;
    const auto avatar = m_contact->getAvatar();
    if (!avatar)
        return;
    const auto big = m_contact->getBigAvatar();
    // refresh is asked for before the current data is read and shown.
    avatar->refresh();
    if (!big) {
        // No large picture can come: the ordinary one stays, without the
        // indicator.
        onContactAvatarChanged(avatar->getData(), QString());
        if (m_window)
            m_window->showLoadingMovie(false);
        stopTimer();
        connect(avatar.get(), &shared::AvatarBase::notifyAvatarChanged, this,
                &BigAvatarWindowController::onContactAvatarChanged);
        return;
    }
    // A large picture that has loaded and is non-empty is shown at once; otherwise the ordinary
    // avatar fills in while waiting.
    if (big->getState() == shared::LOADED_STATE && !big->getData().isEmpty())
        onContactBigAvatarChanged(big->getData(), QString());
    else
        onContactAvatarChanged(avatar->getData(), QString());
    // Both pictures stay connected, so a later change of either one replaces what is shown.
    connect(big.get(), &shared::AvatarBase::notifyAvatarChanged, this,
            &BigAvatarWindowController::onContactBigAvatarChanged);
    connect(avatar.get(), &shared::AvatarBase::notifyAvatarChanged, this,
            &BigAvatarWindowController::onContactAvatarChanged);
}

void BigAvatarWindowController::onContactAvatarChanged(QByteArray data, QString)
{
    if (!m_window)
        return;
    QPixmap picture;
    picture.loadFromData(data);
    m_window->lblAvatar->setPixmap(picture);
    m_window->resizeLabel();
    // The indicator restarts only when a large picture exists and the ordinary one has loaded,
    // which means the window is still waiting for the large one.
    const auto avatar = m_contact ? m_contact->getAvatar() : nullptr;
    const auto big = m_contact ? m_contact->getBigAvatar() : nullptr;
    if (big && avatar && avatar->getState() == shared::LOADED_STATE) {
        m_window->showLoadingMovie(true);
        restartTimer();
    } else {
        m_window->showLoadingMovie(false);
    }
}

void BigAvatarWindowController::onContactBigAvatarChanged(QByteArray data, QString)
{
    if (!m_window)
        return;
    // The default placeholder data never replaces the picture already shown, but the indicator is
    // hidden in every case.
    if (data != shared::AvatarBase::getDefaultAvatarData()) {
        QPixmap picture;
        picture.loadFromData(data);
        m_window->resizeLabel();
        m_window->lblAvatar->setPixmap(picture);
        m_window->lblAvatar->repaint();
    }
    m_window->showLoadingMovie(false);
}

void BigAvatarWindowController::restartTimer()
{
    stopTimer();
    // m_timer is -1 while no timer runs; restarting stops any earlier timer first, so only one is
    // active.
    m_timer = startTimer(g_loadingTimeout);
}

void BigAvatarWindowController::stopTimer()
{
    if (m_timer != -1)
        killTimer(m_timer);
    m_timer = -1;
}

void BigAvatarWindowController::timerEvent(QTimerEvent* event)
{
    // Timers that are not this controller's are passed on to the base class.
    if (event->timerId() != m_timer) {
        QObject::timerEvent(event);
        return;
    }
    // Nothing happens when the window is gone or the indicator is already hidden.
    if (!m_window || !m_window->loadingLabel()->isVisible())
        return;
    m_window->showLoadingMovie(false);
    stopTimer();
}

void BigAvatarWindowController::onContactStateChanged(shared::DataContainerStates,
                                                      shared::DataContainerStates newState)
{
    // Only the contact's removal closes the window; every other state change is ignored.
    if (newState != shared::REMOVED_STATE)
        return;
    stopTimer();
    if (m_window)
        m_window->close();
}

void BigAvatarWindowController::onMenuRequested(QPoint where)
{
    if (!m_window)
        return;
    // exec runs a nested event loop, and the guarded copy becomes null if the window is destroyed
    // during it.
    QPointer<BigAvatarWindow> window = m_window;
    auto* menu = new BigAvatarActionMenu(window, m_contact);
    // The menu deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(window->lblAvatar->mapToGlobal(where));
}

// Ending the session closes this contact's window.
void BigAvatarWindowController::onSessionEnded(error_codes::SessionEndedCause)
{
    stopTimer();
    if (m_window)
        m_window->close();
}

// -------------------------------------------------------------- registry

BigAvatarOpenWindowsController* BigAvatarOpenWindowsController::getInstance()
{
    // Created on first call and kept until the program exits.
    static BigAvatarOpenWindowsController instance;
    return &instance;
}

BigAvatarOpenWindowsController::BigAvatarOpenWindowsController() = default;
BigAvatarOpenWindowsController::~BigAvatarOpenWindowsController() = default;

void BigAvatarOpenWindowsController::OpenBigAvatarWindow(std::shared_ptr<shared::ContactBase> contact)
{
    // A contact without an address cannot be keyed, so no window opens for it.
    if (!contact || !contact->getJabberId())
        return;
    const QString key = contact->getJabberId()->toString();
    // An open window for the same address is brought forward instead of opening a second one.
    if (BigAvatarWindow* window = this->window(key)) {
        Platform::getInstance()->Focus(window);
        window->activateWindow();
        window->raise();
        return;
    }
    // Drops any entry whose window has already gone, before the new one is inserted.
    m_windows.remove(key);
    auto* window = new BigAvatarWindow(nullptr);
    connect(window, &BigAvatarWindow::notifyClose, this, &BigAvatarOpenWindowsController::onWindowClosed);
    // Destruction is handled as well, so the entry is removed even when the window goes away
    // without a close event.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });
    // The controller parents itself to the window, which then owns it.
    new BigAvatarWindowController(window, std::move(contact));
    window->show();
    m_windows.insert(key, window);
}

BigAvatarWindow* BigAvatarOpenWindowsController::window(const QString& key) const
{
    // A missing key gives a null QPointer, and qobject_cast then returns null.
    return qobject_cast<BigAvatarWindow*>(m_windows.value(key).data());
}

int BigAvatarOpenWindowsController::count() const
{
    // Counts only live windows; entries whose window is gone are skipped but not removed.
    int open = 0;
    for (const auto& window : m_windows)
        open += window ? 1 : 0;
    return open;
}

void BigAvatarOpenWindowsController::forget(QObject* window)
{
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        // Also removes any entry whose guarded pointer has become null.
        if (!it.value() || it.value().data() == window)
            it = m_windows.erase(it);
        else
            ++it;
    }
}

void BigAvatarOpenWindowsController::onWindowClosed()
{
    // sender() is set only when this runs as a slot; a direct call finds null and does nothing.
    if (auto* window = qobject_cast<BigAvatarWindow*>(sender()))
        forget(window);
}

void BigAvatarOpenWindowsController::onSessionEnded(error_codes::SessionEndedCause)
{
    // The loop walks a copy, because close emits notifyClose, which erases entries from m_windows.
    const auto windows = m_windows;
    for (const auto& window : windows) {
        if (auto* open = qobject_cast<BigAvatarWindow*>(window.data()))
            open->close();
    }
    m_windows.clear();
}

} // namespace desktop_ui
