#include "ui/cards/confirmfrienddialog.h"

#include "calling/fakecontact.h"
#include "object_library/jabberid.h"
#include "profile/profilemanager.h"
#include "roster/rostermanager.h"
#include "service_domains/serviceenums.h"
#include "shared_holders/avatarbase.h"
#include "ui/cards/bigavatarwindow.h"
#include "ui/linux/platform.h"
#include "ui/profiles/linux/profilemainwindowcontroller.h"
#include "ui/profiles/profilemainwindow.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/displaytoolkit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace desktop_ui {

namespace {

// Retry delay in milliseconds, shared by every dialog; setAvatarRetryInterval changes it only for
// timers started afterwards.
int g_avatarRetryMs = 15000;

// Strings are looked up under the dialog's class context, so they match the translations of the
// form's own texts.
QString requestTr(const char* text)
{
    return QCoreApplication::translate("ConfirmFriendDialogClass", text);
}

QFrame* styledFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// Layouts made here have no spacing or margins, so nested frames sit flush against one another.
template <typename Layout>
Layout* tightLayout(QWidget* parent, const char* name)
{
    auto* layout = new Layout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

void Ui_ConfirmFriendDialogClass::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ConfirmFriendDialogClass"));
    // Equal minimum and maximum sizes fix the dialog at 381 by 181; the constructor also turns the
    // size grip off.
    dialog->resize(381, 181);
    dialog->setMinimumSize(381, 181);
    dialog->setMaximumSize(381, 181);
    verticalLayout_2 = tightLayout<QVBoxLayout>(dialog, "verticalLayout_2");
    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(0);

    frameMainAvatar = styledFrame(dialog, "frameMainAvatar");
    verticalLayout_4 = tightLayout<QVBoxLayout>(frameMainAvatar, "verticalLayout_4");
    frameAvatar = styledFrame(frameMainAvatar, "frameAvatar");
    verticalLayout_3 = tightLayout<QVBoxLayout>(frameAvatar, "verticalLayout_3");
    wdgAvatar = new AvatarWidget(frameAvatar, false);
    wdgAvatar->setObjectName(QStringLiteral("wdgAvatar"));
    wdgAvatar->setFixedSize(60, 55);
    // The indicator label is a child of the picture widget and lies over it instead of sitting in
    // a layout.
    lblMovie = new QLabel(wdgAvatar);
    lblMovie->setObjectName(QStringLiteral("lblMovie"));
    lblMovie->setGeometry(0, 0, 62, 51);
    lblMovie->setAlignment(Qt::AlignCenter);
    verticalLayout_3->addWidget(wdgAvatar);
    verticalLayout_4->addWidget(frameAvatar);
    verticalLayout_4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_4->addWidget(frameMainAvatar);

    frameMain = styledFrame(dialog, "frameMain");
    verticalLayout = tightLayout<QVBoxLayout>(frameMain, "verticalLayout");
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    lblJabber = new QLabel(frameMain);
    lblJabber->setObjectName(QStringLiteral("lblJabber"));
    lblJabber->setMinimumSize(0, 0);
    // 16777215 is Qt's largest widget size, so only the height is capped, at 26.
    lblJabber->setMaximumSize(16777215, 26);
    lblJabber->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblJabber->setTextFormat(Qt::PlainText);
    lblJabber->setText(QStringLiteral("User Name"));
    horizontalLayout_2->addWidget(lblJabber);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_2);
    lblRequest = new QLabel(frameMain);
    lblRequest->setObjectName(QStringLiteral("lblRequest"));
    lblRequest->setMinimumSize(300, 70);
    lblRequest->setMaximumSize(16777215, 70);
    lblRequest->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblRequest->setWordWrap(true);
    verticalLayout->addWidget(lblRequest);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_4->addWidget(frameMain);
    verticalLayout_2->addLayout(horizontalLayout_4);

    frameButtons = styledFrame(dialog, "frameButtons");
    verticalLayout_5 = tightLayout<QVBoxLayout>(frameButtons, "verticalLayout_5");
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(12);
    btnProfile = new QPushButton(frameButtons);
    btnProfile->setObjectName(QStringLiteral("btnProfile"));
    horizontalLayout->addWidget(btnProfile);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnNo = new QPushButton(frameButtons);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    horizontalLayout->addWidget(btnNo);
    btnYes = new QPushButton(frameButtons);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    horizontalLayout->addWidget(btnYes);
    verticalLayout_5->addLayout(horizontalLayout);
    verticalLayout_2->addWidget(frameButtons);
    // retranslateUi fills the window title and the button captions, so it must run after the
    // buttons above exist.
    retranslateUi(dialog);
}

void Ui_ConfirmFriendDialogClass::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(requestTr("Contact request"));
    btnProfile->setText(requestTr("View Profile"));
    btnNo->setText(requestTr("No"));
    btnYes->setText(requestTr("Yes"));
}

void ConfirmFriendDialog::setAvatarRetryInterval(int ms)
{
    g_avatarRetryMs = ms;
}

ConfirmFriendDialog::ConfirmFriendDialog(std::shared_ptr<object_library::JabberId> jid, const QString& name,
                                         QWidget* parent)
    : QDialog(parent)
{
    // setupUi must come before addFriend, because showing the first request writes into the labels
    // and the picture widget.
    setupUi(this);
    // Window-modal: only the parent's window is blocked while the dialog is open.
    setWindowModality(Qt::WindowModal);
    addFriend(std::move(jid), name);
    Platform::getInstance()->removeWhatsThisIcon(this);
    connect(btnYes, &QPushButton::clicked, this, &ConfirmFriendDialog::onAccepted);
    connect(btnNo, &QPushButton::clicked, this, &ConfirmFriendDialog::onRejected);
    connect(btnProfile, &QPushButton::clicked, this, &ConfirmFriendDialog::onProfileClicked);
    connect(wdgAvatar, &AvatarWidget::clicked, this, &ConfirmFriendDialog::onAvatarClicked);
    Platform::getInstance()->setWindowIcon(this, ImageGenerator::WindowIconType(0));
    Platform::getInstance()->setWindowShortcuts(this);
    lblRequest->setText(requestTr("This user wants to add you as a contact.\nDo you want to accept?"));
    setSizeGripEnabled(false);
}

ConfirmFriendDialog::~ConfirmFriendDialog() = default;

// A null address is dropped. A request that arrives while the dialog is hidden, as during
// construction, is shown at once; otherwise it waits in the queue behind the one on screen.
void ConfirmFriendDialog::addFriend(std::shared_ptr<object_library::JabberId> jid, const QString& name)
{
    if (!jid)
        return;
    m_queue.append(qMakePair(std::move(jid), name));
    if (!isVisible())
        showConfirmationList();
}

void ConfirmFriendDialog::showConfirmationList()
{
    // With nothing left to show the dialog closes, and closeEvent takes its final path.
    if (m_queue.isEmpty()) {
        close();
        return;
    }
    const auto next = m_queue.takeFirst();
    m_jid = next.first;
    m_name = next.second;

    // Picks the text to show: the friendly address by default, only the node part for an address
    // on the Velmora gateway's domain, and the requester's name whenever it is non-empty; a name
    // "Ann" wins over both.
    QString shown = m_jid->getFriendlyJid();
    if (shared::ServiceEnums::getInstance()->getGatewayFromDomain(m_jid->getDomain()) == shared::VELMORA_GATEWAY)
        shown = m_jid->getNode();
    if (!m_name.isEmpty())
        shown = m_name;

    loadAvatar();
    // Each request gets a fresh retry timer, so a retry pending for the previous requester never
    // fires for this one.
    stopRetryTimer();
    m_timerId = startTimer(g_avatarRetryMs);
    // The name is the requester's own choice: text, with the address in the
    // tool tip. It may take the whole line (the label alone would be as wide
    // as its previous text).
    const int room = qMax(frameMain->contentsRect().width(), lblRequest->minimumWidth());
    // lblRequest's minimum width of 300 is the floor when frameMain has not been laid out yet and
    // reports a narrower rect; the text is elided to fit that many pixels.
    lblJabber->setText(DisplayToolKit::getInstance()->elidedText(shown, room, lblJabber->font()));
    // The tool tip is wrapped in qt tags so it is read as rich text, and the address is
    // HTML-escaped so any markup in it shows literally.
    lblJabber->setToolTip(QStringLiteral("<qt>%1</qt>").arg(m_jid->getBareJabberId().toHtmlEscaped()));
    btnYes->setFocus(Qt::OtherFocusReason);
}

void ConfirmFriendDialog::checkMoreFriends()
{
    // A profile window opened for the answered request is closed before the next request or the
    // close.
    closeProfileWindow();
    if (m_queue.isEmpty()) {
        close();
        return;
    }
    // The dialog is hidden and shown again before the next request fills it.
    setVisible(false);
    setVisible(true);
    showConfirmationList();
}

void ConfirmFriendDialog::closeProfileWindow()
{
    if (m_profileWindow)
        m_profileWindow->close();
}

void ConfirmFriendDialog::loadAvatar()
{
    const auto profile = profile::ProfileManager::getInstance()->getProfile(m_jid);
    m_contact = std::make_shared<calling::FakeContact>(m_jid, profile, m_name, QString());
    const auto avatar = m_contact->getAvatar();
    // Only the request on screen's picture is awaited: a late one of an
    // earlier requester never shows beside the next.
    followAvatar(nullptr);
    // A picture already loaded is shown straight away, with no indicator, and its holder is not
    // followed.
    if (avatar && avatar->getState() == shared::LOADED_STATE) {
        setAvatarVisibility(avatar->getData(), false);
        return;
    }
    // Otherwise the default picture and the indicator stand in, and the holder is followed so that
    // its notifyAvatarChanged replaces them.
    setAvatarVisibility(shared::AvatarBase::getDefaultAvatarData(), true);
    followAvatar(avatar);
}

void ConfirmFriendDialog::followAvatar(const std::shared_ptr<shared::AvatarBase>& avatar)
{
    // The old connection is cut before the holder is replaced; passing null only stops following.
    if (m_followedAvatar)
        disconnect(m_followedAvatar.get(), &shared::AvatarBase::notifyAvatarChanged, this,
                   &ConfirmFriendDialog::onContactAvatarChanged);
    m_followedAvatar = avatar;
    if (m_followedAvatar)
        connect(m_followedAvatar.get(), &shared::AvatarBase::notifyAvatarChanged, this,
                &ConfirmFriendDialog::onContactAvatarChanged);
}

void ConfirmFriendDialog::setAvatarVisibility(const QByteArray& data, bool loading)
{
    QPixmap picture;
    // Data that does not decode leaves a null pixmap for the widget.
    picture.loadFromData(data);
    // The gateway's description is lowercased; with no contact an empty string is passed.
    const QString gateway = m_contact ? m_contact->getGateway().getDescription().toLower() : QString();
    wdgAvatar->setPixmap(picture, gateway);
    showLoadingMovie(loading);
    // While the indicator runs, the picture neither highlights on hover nor emits clicked, so the
    // large-picture window cannot be opened from the default image.
    wdgAvatar->setHoverEffect(!loading);
    wdgAvatar->setClickedSignalEnabled(!loading);
}

void ConfirmFriendDialog::showLoadingMovie(bool show)
{
    // The movie is made on first use as a child of its label, so it is destroyed with the label,
    // and the label is sized 32 by 32.
    if (!m_movie) {
        m_movie = new QMovie(QStringLiteral(":/controls/progress-indicator.mng"), QByteArray(), lblMovie);
        lblMovie->setMovie(m_movie);
        lblMovie->resize(32, 32);
    }
    lblMovie->setVisible(show);
    if (show)
        m_movie->start();
    else
        m_movie->stop();
}

void ConfirmFriendDialog::onContactAvatarChanged(QByteArray avatardata, QString)
{
    // The mime type is ignored; any data that arrives ends the loading state.
    setAvatarVisibility(avatardata, false);
}

void ConfirmFriendDialog::timerEvent(QTimerEvent* event)
{
    // Timers other than the retry timer go on to QDialog.
    if (event->timerId() != m_timerId) {
        QDialog::timerEvent(event);
        return;
    }
    // On the retry the picture is asked for again; if it is still not loaded, loadAvatar puts the
    // default picture and indicator back. The timer is then stopped, so each request gets one
    // retry.
    showLoadingMovie(false);
    loadAvatar();
    stopRetryTimer();
}

void ConfirmFriendDialog::stopRetryTimer()
{
    // Zero means no timer; startTimer returns 0 only when it fails, so a live id is never zero.
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void ConfirmFriendDialog::onAccepted()
{
    // Accepting also asks for the requester's presence in return; rejecting does not.
    roster::RosterManager::getInstance()->replySubscriptionRequest(m_jid, true);
    roster::RosterManager::getInstance()->subscribePresence(m_jid);
    checkMoreFriends();
}

void ConfirmFriendDialog::onRejected()
{
    roster::RosterManager::getInstance()->replySubscriptionRequest(m_jid, false);
    checkMoreFriends();
}

void ConfirmFriendDialog::closeEvent(QCloseEvent* event)
{
    if (!m_queue.isEmpty()) {
        // The request on screen is dropped unanswered; the next one shows.
        event->ignore();
        checkMoreFriends();
        return;
    }
    closeProfileWindow();
    // Stops the retry and the avatar following, so nothing updates the dialog after it closes.
    stopRetryTimer();
    followAvatar(nullptr);
    // The flag keeps closed() to one emission even if the dialog is closed again.
    if (!m_closedSent) {
        m_closedSent = true;
        Q_EMIT closed();
    }
    QDialog::closeEvent(event);
}

// Escape closes like the title bar's button, so the waiting requests still
// follow and the opener learns of the end.
void ConfirmFriendDialog::reject()
{
    close();
}

void ConfirmFriendDialog::endSession()
{
    // Emptying the queue first makes closeEvent take the closing path instead of moving on to the
    // next request.
    m_queue.clear();
    close();
}

void ConfirmFriendDialog::onProfileClicked()
{
    // An existing profile window is shown and brought to the front rather than opened a second
    // time.
    if (m_profileWindow) {
        m_profileWindow->setVisible(true);
        m_profileWindow->activateWindow();
        m_profileWindow->raise();
        return;
    }
    m_profileWindow = new ProfileMainWindow(this);
    // The destroyed connection clears the pointer once the window is gone, so the next click opens
    // a new one.
    connect(m_profileWindow.data(), &QObject::destroyed, this, &ConfirmFriendDialog::onProfileDestroyed);
    // The controller is given the window, address and name; the dialog does not keep it.
    new ProfileMainWindowController(m_profileWindow, m_jid, m_name, false);
    m_profileWindow->show();
}

void ConfirmFriendDialog::onProfileDestroyed()
{
    m_profileWindow = nullptr;
}

void ConfirmFriendDialog::onAvatarClicked()
{
    const auto profile = profile::ProfileManager::getInstance()->getProfile(m_jid);
    const auto contact = std::make_shared<calling::FakeContact>(m_jid, profile, m_name, QString());
    BigAvatarOpenWindowsController::getInstance()->OpenBigAvatarWindow(contact);
}

} // namespace desktop_ui
