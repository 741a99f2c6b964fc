/*
 * Drives one preview window for a file-store message. previewMessage swaps in a new file, marks it
 * read and fills the window through updateData. updateData picks the sender, recipients, avatar,
 * network icon, date, text and buttons depending on whether the current user sent the message and
 * whether the other party is in the roster. updateAttachmentData and updateAttachmentState show
 * the attachment and the buttons that fit the file's download state, and the download slots follow
 * a download while they are connected to the file's signals. m_contact is watched for name,
 * presence and avatar changes until the next updateData or destruction, and m_box holds the one
 * message box, which each new box replaces.
 */
#include "ui/messages/messagepreviewwidgetcontroller.h"

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "avatar/avatarmanager.h"
#include "filestore_manager/filestoremanager.h"
#include "filestore_manager/uploadfile.h"
#include "internationalization/internationalization.h"
#include "logging/logmanager.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"
#include "service_domains/serviceenums.h"
#include "shared_holders/avatarbase.h"
#include "ui/calls/callwindowmanager.h"
#include "ui/cards/linkopener.h"
#include "ui/cards/recipientswidget.h"
#include "ui/chat/chatwindowcontroller.h"
#include "ui/linux/platform.h"
#include "ui/pickers/uploadhelper.h"
#include "ui/messages/messagepreviewwidget.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/avatarwidget.h"
#include "ui/toolkit/displaytoolkit.h"
#include "ui/toolkit/imagegenerator.h"
#include "ui/toolkit/safemessagebox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace desktop_ui {

namespace {

// Uses the same translation context as the window, so its strings share one catalogue.
QString previewTr(const char* text)
{
    return QCoreApplication::translate("MessagePreviewWidgetClass", text);
}

QString buttonTr(const char* text)
{
    return QCoreApplication::translate("DialogButtonMessage", text);
}

QString presenceTr(const QString& word)
{
    // The presence word itself is the lookup key in the PresenceStatus context.
    return QCoreApplication::translate("PresenceStatus", word.toLatin1().constData());
}

// Names from outside are shown as they are; their tool tips are rich text
// that holds the escaped name.
void showOutsideName(QLabel* label, const QString& text)
{
    // The visible text is cut to the label's current width, so callers size the label first; the
    // tool tip keeps the full text.
    DisplayToolKit::getInstance()->cutStringToWidgetLength(text, label);
    label->setToolTip(QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped()));
}

void fillOne(QString& text, const QString& placeholder, const QString& value)
{
    // Replaces only the first occurrence, where QString::replace would replace them all; a text
    // without the placeholder is left as it was.
    const int at = int(text.indexOf(placeholder));
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

} // namespace

MessagePreviewWidgetController::MessagePreviewWidgetController(QObject* parent, MessagePreviewWidget* widget)
    : QObject(parent)
    , m_window(widget)
    , m_movie(QStringLiteral(":/controls/progress-indicator-16.mng"))
{
    LOG_ENTRY(MEMORY) << "MessagePreviewWidgetController(QObject*,MessagePreviewWidget*)";
    // Without a widget nothing is connected, and previewMessage returns early because m_window is
    // null.
    if (!widget) {
        LOG_ENTRY(ERROR) << "MessagePreviewWidgetController: Widget was null";
        return;
    }
    connectSignals();
    Platform::getInstance()->resetWindowIcon(widget);
    // Setting the movie does not start it; onFileDownloadStarted starts it.
    widget->lblProgress->setMovie(&m_movie);
    Platform::getInstance()->setWindowShortcuts(widget);
    widget->wdgFrom->setPreview();
}

MessagePreviewWidgetController::~MessagePreviewWidgetController()
{
    // A preview that goes away takes its download with it.
    if (m_file) {
        // Disconnecting first keeps any signal that cancel emits from reaching slots of an object
        // that is being destroyed.
        disconnect(m_file.get(), nullptr, this, nullptr);
        const auto state = m_file->getState();
        if (state == filestore_manager::DOWNLOADING || state == filestore_manager::REQUESTED)
            m_file->cancel();
    }
    unfollowContact();
    // Deleting a null pointer does nothing, so this also covers the case of no box ever having
    // been opened.
    delete m_box.data();
    LOG_ENTRY(MEMORY) << "~MessagePreviewWidgetController()";
}

void MessagePreviewWidgetController::connectSignals()
{
    using Self = MessagePreviewWidgetController;
    MessagePreviewWidget* w = m_window;
    // Lets the window close itself when its own message is deleted elsewhere.
    connect(filestore_manager::FilestoreManager::getInstance(),
            &filestore_manager::FilestoreManager::notifyFilesDeleted, this, &Self::onFilesDeleted);
    connect(w->btnCall, &QPushButton::clicked, this, &Self::onCallClicked);
    connect(w->btnForward, &QPushButton::clicked, this, &Self::onForwardClicked);
    connect(w->btnReply, &QPushButton::clicked, this, &Self::onReplyClicked);
    connect(w->btnChat, &QPushButton::clicked, this, &Self::onChatClicked);
    connect(w->btnFileOpen, &QPushButton::clicked, this, &Self::onFileOpenClicked);
    connect(w->btnFileCancel, &QPushButton::clicked, this, &Self::onFileCancelClicked);
    connect(w->btnFileDownload, &QPushButton::clicked, this, &Self::onFileDownloadClicked);
    connect(w->btnFileOpenFolder, &QPushButton::clicked, this, &Self::onFileOpenFolderClicked);
    // qOverload<> picks the parameterless signal rather than QMainWindow::resize(int, int).
    connect(w, qOverload<>(&MessagePreviewWidget::resize), this, &Self::onResize);
    // External links are off in the label, so each click arrives here instead.
    connect(w->lblContents, &QLabel::linkActivated, this, &Self::onLinkActivated);
}

void MessagePreviewWidgetController::previewMessage(FilePtr file)
{
    if (!m_window)
        return;
    // The previous file's signals are cut and its download is cancelled, so its progress no longer
    // reaches this window.
    if (m_file) {
        disconnect(m_file.get(), nullptr, this, nullptr);
        m_file->cancel();
    }
    m_file = std::move(file);
    // A cancel flag left over from the previous file must not hide an error on the new one.
    m_cancelled = false;
    filestore_manager::FilestoreManager::getInstance()->markAsRead(m_file);
    // Updates are off while the many show and hide calls run, so the window repaints once at the
    // end.
    m_window->setUpdatesEnabled(false);
    updateData(true);
    m_window->setUpdatesEnabled(true);
    m_window->show();
    m_window->wdgFrom->checkContactsHeight();
}

void MessagePreviewWidgetController::close()
{
    if (m_window)
        m_window->close();
}

bool MessagePreviewWidgetController::received() const
{
    // Each link in the chain is checked, so a missing file or missing file data counts as not
    // received.
    return m_file && m_file->getFileData() && m_file->getFileData()->getReceived();
}

void MessagePreviewWidgetController::unfollowContact()
{
    if (!m_contact)
        return;
    // Drops both the contact and its avatar connections, matching the connections made at the end
    // of updateData.
    disconnect(m_contact.get(), nullptr, this, nullptr);
    if (auto avatar = m_contact->getAvatar())
        disconnect(avatar.get(), nullptr, this, nullptr);
    m_contact.reset();
}

void MessagePreviewWidgetController::updateData(bool withRecipients)
{
    if (!m_window || !m_file)
        return;
    MessagePreviewWidget* w = m_window;
    // updateData also runs on every resize and subscribes again at its end, so without this the
    // connections would pile up and each update would fire several times.
    unfollowContact();
    const auto currentUser = account_manager::AccountManager::getInstance()->getCurrentUser();
    // With no current user the window keeps its old content, but the contact has already been
    // unfollowed.
    if (!currentUser)
        return;

    // Every optional part is hidden first; each branch below then shows only the parts that apply
    // to it.
    for (QWidget* hidden : {static_cast<QWidget*>(w->wdgAvatar), static_cast<QWidget*>(w->lblCommunityIcon),
                            static_cast<QWidget*>(w->btnCall), static_cast<QWidget*>(w->btnReply),
                            static_cast<QWidget*>(w->btnChat), static_cast<QWidget*>(w->lblStatus)})
        hidden->hide();
    // For example, a 600-pixel window with a 60-pixel avatar, 16-pixel icon, 50-pixel status and
    // 40-pixel caption leaves 600 - 60 - 16 - 50 - 40 - 40 = 394 pixels; the result is never below
    // 220.
    const int nameWidth = qMax(220, w->width() - w->wdgAvatar->width() - w->lblCommunityIcon->width()
                                        - w->lblStatus->width() - w->lblFromText->width() - 40);
    w->lblUsernameFrom->resize(nameWidth, w->lblUsernameFrom->height());

    QPixmap picture;
    QString title;
    QString network;
    QString presence;
    const auto sender = m_file->getSender();
    const auto recipients = m_file->getRecipients();
    auto* rosterManager = roster::RosterManager::getInstance();
    if (sender) {
        const auto ownJid = currentUser->getJabberId();
        // The sent branch: the current user is the sender, so the window follows the user's own
        // presence.
        if (!received() && ownJid && sender->compareTo(ownJid, false)) {
            m_contact = currentUser;
            showOutsideName(w->lblUsernameFrom, currentUser->getName());
            w->btnChat->show();
            w->lblStatus->setText(QStringLiteral("(") + presenceTr(currentUser->getPresenceStatus().getDescription())
                                  + QStringLiteral(")"));
            w->lblStatus->setToolTip(QString());
            w->lblStatus->show();
            w->lblReceivedText->setText(previewTr("SENT") + QStringLiteral(":"));
            // With one recipient, the avatar, network and presence come from that contact, and
            // Call shows only if the contact has voice capability.
            if (recipients.size() == 1) {
                if (const auto contact = rosterManager->getContact(recipients.first())) {
                    if (const auto avatar = contact->getAvatar())
                        picture.loadFromData(avatar->getData());
                    network = contact->getGateway().getDescription();
                    presence = contact->getShowDescription();
                    w->wdgAvatar->show();
                    w->lblCommunityIcon->show();
                    w->btnCall->setVisible(contact->hasCapability(shared::JabberUser::VOICE_CAPABILITY));
                    title = previewTr("Message to %1");
                    fillOne(title, QStringLiteral("%1"), contact->getName());
                }
            } else if (recipients.size() > 1) {
                if (const auto contact = rosterManager->getContact(recipients.first())) {
                    title = previewTr("Message to %1 (and %2 others)");
                    // %2 is filled before %1 so that a contact name containing "%2" is never
                    // touched; with 3 recipients the title reads "(and 2 others)".
                    fillOne(title, QStringLiteral("%2"), QString::number(recipients.size() - 1));
                    fillOne(title, QStringLiteral("%1"), contact->getName());
                }
            }
        } else if (const auto contact = rosterManager->getContact(sender)) {
            w->lblReceivedText->setText(previewTr("RECEIVED") + QStringLiteral(":"));
            m_contact = contact;
            w->btnReply->show();
            showOutsideName(w->lblUsernameFrom, contact->getName());
            w->lblStatus->setText(QStringLiteral("(") + presenceTr(contact->getShowDescription())
                                  + QStringLiteral(")"));
            w->lblStatus->show();
            if (const auto avatar = contact->getAvatar())
                picture.loadFromData(avatar->getData());
            network = contact->getGateway().getDescription();
            presence = contact->getShowDescription();
            w->wdgAvatar->show();
            w->lblCommunityIcon->show();
            w->btnCall->setVisible(contact->hasCapability(shared::JabberUser::VOICE_CAPABILITY));
            title = previewTr("Message from %1");
            fillOne(title, QStringLiteral("%1"), contact->getName());
            w->btnChat->show();
        } else {
            w->lblReceivedText->setText(previewTr("RECEIVED") + QStringLiteral(":"));
            showOutsideName(w->lblUsernameFrom, sender->getFriendlyJid());
            if (const auto avatar = avatar::AvatarManager::getInstance()->getAvatar(sender))
                picture.loadFromData(avatar->getData());
            const shared::VelmoraGatewaysEnum kind(
                shared::ServiceEnums::getInstance()->getGatewayFromDomain(sender->getDomain()));
            network = kind.getDescription();
            presence = QStringLiteral("offline");
            w->wdgAvatar->show();
            w->lblCommunityIcon->show();
            title = previewTr("Message from %1");
            fillOne(title, QStringLiteral("%1"), sender->getFriendlyJid());
        }

        w->wdgAvatar->setPixmap(picture, AvatarWidget::defaultGateway);
        w->wdgAvatar->update();
        // An empty network or "no gateway" falls back to the default network name.
        if (network.isEmpty() || network == QLatin1String("no gateway"))
            network = QStringLiteral("velmora");
        // Any presence other than offline is shown as chat, so the icon has only two states.
        if (presence != QLatin1String("offline"))
            presence = QStringLiteral("chat");
        w->lblCommunityIcon->setPixmap(ImageGenerator::getInstance()->GetPresencePixmap(network.toLower(), presence));
        w->lblDateTime->setText(
            internationalization::International::getInstance()->getStringDateTimeLong(m_file->getTimestamp()));
        const int width = qMin(w->lblContents->width(), w->width());
        w->lblContents->setText(DisplayToolKit::getInstance()->processURLs(
            m_file->getDescription().trimmed(), w->lblContents->fontMetrics(), width, 2000));
        // The title is empty when no contact was found, and the message description is used
        // instead.
        w->setWindowTitle(title.isEmpty() ? m_file->getDescription() : title);
        updateAttachmentData();

        // m_contact is followed for presence, name and avatar changes until unfollowContact cuts
        // the connections.
        if (m_contact) {
            connect(m_contact.get(), &shared::ContactBase::notifyPresenceUpdated, this,
                    &MessagePreviewWidgetController::onContactUpdate);
            connect(m_contact.get(), &shared::ContactBase::notifyNameUpdated, this,
                    &MessagePreviewWidgetController::onContactUpdate);
            if (const auto avatar = m_contact->getAvatar())
                connect(avatar.get(), &shared::AvatarBase::notifyAvatarDataChanged, this,
                        &MessagePreviewWidgetController::onAvatarChanged);
        }
    }

    // Moves focus to the header frame, which accepts it through its strong focus policy.
    w->frmHeader->setFocus(Qt::OtherFocusReason);
    // The recipient list is rebuilt only when asked; onResize passes false so a resize does not
    // rebuild it.
    if (withRecipients && !recipients.isEmpty())
        w->wdgFrom->initToContacts(recipients, false);
}

void MessagePreviewWidgetController::updateAttachmentData()
{
    MessagePreviewWidget* w = m_window;
    // The "message" tag marks a message without an attachment, so the attachment row is hidden.
    if (m_file->getTags() == QLatin1String("message")) {
        w->frmAttachment->hide();
        return;
    }
    w->frmAttachment->show();
    QString name = m_file->getName();
    // When the name is a path to an existing local file, only its file name is shown.
    const QFileInfo local(name);
    if (local.exists())
        name = local.fileName();
    // The label is set to 320 pixels before the name is cut to fit it.
    w->lblFilename->resize(320, w->lblFilename->height());
    showOutsideName(w->lblFilename, name);
    w->lblFileSize->setText(UploadHelper::getStringSize(m_file->getSize()));
    // The type is the text after the last dot; a name with no dot gives back the whole name as its
    // type.
    const QStringList pieces = m_file->getName().split(QLatin1Char('.'));
    w->lblFileIcon->setPixmap(ImageGenerator::getInstance()->GetFileTypePixmap(pieces.last(), QStringLiteral("128")));
    w->lblFileIcon->update();
    // Status, animation and progress are reset so nothing is left over from the previous message.
    w->lblFileStatus->hide();
    m_movie.stop();
    w->lblProgress->hide();
    // Called before the state is read below.
    m_file->checkLocalCopy(false);
    updateAttachmentState();
}

void MessagePreviewWidgetController::updateAttachmentState()
{
    if (!m_window || !m_file)
        return;
    MessagePreviewWidget* w = m_window;
    // Each state shows only the buttons that fit it; DOWNLOADING and REQUESTED leave the file
    // status label as it is, so the progress text stays visible.
    switch (m_file->getState()) {
    case filestore_manager::DOWNLOADED:
        w->lblFileStatus->hide();
        w->btnFileDownload->hide();
        w->btnFileCancel->hide();
        w->btnFileOpen->show();
        w->btnFileOpenFolder->show();
        break;
    case filestore_manager::DOWNLOADING:
    case filestore_manager::REQUESTED:
        w->btnFileDownload->hide();
        w->btnFileCancel->show();
        w->btnFileOpen->hide();
        w->btnFileOpenFolder->hide();
        break;
    case filestore_manager::NOT_DOWNLOADED:
        w->lblFileStatus->hide();
        w->btnFileDownload->show();
        w->btnFileCancel->hide();
        w->btnFileOpen->hide();
        w->btnFileOpenFolder->hide();
        break;
    case filestore_manager::NOT_AVAILABLE:
        w->lblFileStatus->hide();
        w->btnFileDownload->hide();
        w->btnFileCancel->hide();
        w->btnFileOpen->hide();
        w->btnFileOpenFolder->hide();
        break;
    }
}

void MessagePreviewWidgetController::disconnectDownload()
{
    // Drops every connection from the file to this controller, including the four download
    // connections.
    if (m_file)
        disconnect(m_file.get(), nullptr, this, nullptr);
}

void MessagePreviewWidgetController::onFileDownloadClicked()
{
    if (!m_file)
        return;
    using File = filestore_manager::FilestoreFile;
    using Self = MessagePreviewWidgetController;
    // Disconnecting first means a repeated click does not connect twice, so each signal arrives
    // once.
    disconnectDownload();
    m_cancelled = false;
    m_window->lblFileStatus->hide();
    connect(m_file.get(), &File::notifyDownloading, this, &Self::onFileDownloading);
    connect(m_file.get(), &File::notifyStarted, this, &Self::onFileDownloadStarted);
    connect(m_file.get(), &File::notifyFinished, this, &Self::onFileDownloadFinished);
    connect(m_file.get(), &File::notifyError, this, &Self::onFileDownloadError);
    m_file->download();
}

void MessagePreviewWidgetController::onFileDownloadStarted()
{
    updateAttachmentState();
    m_movie.start();
    m_window->lblProgress->show();
}

void MessagePreviewWidgetController::onFileDownloading(int done, int total)
{
    QString text = previewTr("Downloading... (%0 of %1)");
    // %1 gets the total and %0 the amount done, giving text of the form "Downloading... (done of
    // total)".
    text.replace(QStringLiteral("%1"), UploadHelper::getStringSize(total));
    fillOne(text, QStringLiteral("%0"), UploadHelper::getStringSize(done));
    m_window->lblFileStatus->setText(text);
    m_window->lblFileStatus->show();
}

void MessagePreviewWidgetController::onFileDownloadFinished()
{
    updateAttachmentState();
    m_movie.stop();
    m_window->lblProgress->hide();
    m_window->lblFileStatus->setText(previewTr("Download complete"));
    m_window->lblFileStatus->show();
    // After the download finishes, further file signals are ignored until the next download click.
    disconnectDownload();
}

void MessagePreviewWidgetController::onFileDownloadError(filestore_manager::FilestoreFileError error)
{
    updateAttachmentState();
    m_movie.stop();
    disconnectDownload();
    // A write error offers to open the general settings; any other error shows a failure message,
    // unless the user cancelled, in which case the status is just hidden.
    if (error == filestore_manager::WRITE_ERROR) {
        delete m_box.data();
        m_box = new SafeMessageBox(m_window);
        m_box->setWindowTitle(previewTr("File error"));
        m_box->addButton(buttonTr("No"), QMessageBox::RejectRole);
        QPushButton* yes = m_box->addButton(buttonTr("Yes"), QMessageBox::AcceptRole);
        m_box->setText(previewTr("Unable to write to the downloads folder. Do you want to change the folder location?"));
        // The guarded pointers make the handler do nothing if the box or its Yes button is gone by
        // the time the dialog finishes.
        QPointer<SafeMessageBox> box = m_box;
        QPointer<QPushButton> yesButton = yes;
        connect(m_box->box(), &QDialog::finished, this, [box, yesButton] {
            if (box && yesButton && box->clickedButton() == yesButton.data())
                OpenWindowsController::getInstance()->OpenSettingsWindow(SETTINGS_GENERAL);
        });
        // open() returns at once, and the answer arrives through the finished connection.
        m_box->box()->open();
    } else if (!m_cancelled) {
        m_window->lblFileStatus->setText(previewTr("Download failed"));
        m_window->lblFileStatus->show();
    } else {
        m_window->lblFileStatus->hide();
    }
    // The flag is cleared so it applies only to the download that was cancelled.
    m_cancelled = false;
    m_window->lblProgress->hide();
}

void MessagePreviewWidgetController::onFileCancelClicked()
{
    if (!m_file)
        return;
    // The flag is set before cancel, so an error that the cancel brings on is shown as a plain
    // stop.
    m_cancelled = true;
    m_file->cancel();
    updateAttachmentState();
}

bool MessagePreviewWidgetController::needsOpenConfirmation(const QString& path)
{
    // These suffixes, checked alongside the forbidden-extension list, start programs; for example
    // "setup.SH" gives suffix "SH", lower-cased to "sh", so the user is asked.
    static const QStringList launchers{QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("run"),
                                       QStringLiteral("jar"), QStringLiteral("appimage")};
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    if (!suffix.isEmpty()
        && (filestore_manager::UploadFile::forbiddenExtensions().contains(suffix, Qt::CaseInsensitive)
            || launchers.contains(suffix.toLower())))
        return true;
    // Without a matching suffix, only a regular file with the executable bit set asks for
    // confirmation.
    return info.isFile() && info.isExecutable();
}

void MessagePreviewWidgetController::onFileOpenClicked()
{
    // Nothing happens when the file has no local copy.
    if (!m_file || !m_file->checkLocalCopy(false))
        return;
    const QString path = m_file->getPath();
    // The path is captured by value, so it is still valid when the confirmation is answered later.
    auto openIt = [this, path] {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            showFileError(previewTr("Unable to open the file."));
    };
    if (!needsOpenConfirmation(path)) {
        openIt();
        return;
    }
    delete m_box.data();
    m_box = new SafeMessageBox(m_window);
    m_box->setWindowTitle(previewTr("Open file"));
    m_box->setText(previewTr("This file can run a program on your computer. Do you want to open it?"));
    QPushButton* yes = m_box->addButton(buttonTr("Yes"), QMessageBox::AcceptRole);
    QPushButton* no = m_box->addButton(buttonTr("No"), QMessageBox::RejectRole);
    // No is both the default and the Escape button, so Enter or Esc never opens the file.
    m_box->setDefaultButton(no);
    m_box->box()->setEscapeButton(no);
    QPointer<SafeMessageBox> box = m_box;
    QPointer<QPushButton> yesButton = yes;
    connect(m_box->box(), &QDialog::finished, this, [box, yesButton, openIt] {
        if (box && yesButton && box->clickedButton() == yesButton.data())
            openIt();
    });
    m_box->box()->open();
}

void MessagePreviewWidgetController::onFileOpenFolderClicked()
{
    if (!m_file)
        return;
    // If the folder cannot be shown, an error box explains it.
    if (!Platform::getInstance()->showFolder(m_file->getPath()))
        showFileError(previewTr("Unable to find the file."));
}

void MessagePreviewWidgetController::showFileError(const QString& text)
{
    delete m_box.data();
    m_box = new SafeMessageBox(m_window);
    m_box->setWindowTitle(previewTr("File error"));
    m_box->setText(text);
    m_box->addButton(buttonTr("OK"), QMessageBox::AcceptRole);
    m_box->box()->open();
}

QMessageBox* MessagePreviewWidgetController::lastBox() const
{
    // Null when no box is open or the last one has gone.
    return m_box ? m_box->box() : nullptr;
}

void MessagePreviewWidgetController::onLinkActivated(const QString& link)
{
    // StrictMode makes a malformed link produce an invalid QUrl instead of a repaired one.
    LinkOpener::open(QUrl(link, QUrl::StrictMode));
}

void MessagePreviewWidgetController::onReplyClicked()
{
    // Reply works only when the sender is in the roster.
    if (!m_file || !m_file->getSender())
        return;
    if (const auto contact = roster::RosterManager::getInstance()->getContact(m_file->getSender()))
        OpenWindowsController::getInstance()->OpenSendMessageWindow(contact);
}

void MessagePreviewWidgetController::onForwardClicked() {}

void MessagePreviewWidgetController::onCallClicked()
{
    if (!m_file)
        return;
    auto* rosterManager = roster::RosterManager::getInstance();
    std::shared_ptr<roster::Contact> contact;
    // For a received message the sender is called; for a sent one only a single recipient is
    // called, so a message to several people calls no one.
    if (received()) {
        if (m_file->getSender())
            contact = rosterManager->getContact(m_file->getSender());
    } else {
        const auto recipients = m_file->getRecipients();
        if (recipients.size() == 1 && recipients.first())
            contact = rosterManager->getContact(recipients.first());
    }
    if (contact)
        CallWindowManager::getInstance()->startNewSingleCall(contact);
}

void MessagePreviewWidgetController::onChatClicked()
{
    if (!m_file)
        return;
    auto* rosterManager = roster::RosterManager::getInstance();
    std::shared_ptr<roster::Contact> contact;
    const auto recipients = m_file->getRecipients();
    if (received()) {
        if (m_file->getSender())
            contact = rosterManager->getContact(m_file->getSender());
    } else if (recipients.size() == 1 && recipients.first()) {
        contact = rosterManager->getContact(recipients.first());
    } else {
        // For several recipients a group chat opens only when at least two of them are in the
        // roster; otherwise, and with no recipients, nothing opens.
        QList<std::shared_ptr<shared::ContactBase>> contacts;
        for (const auto& jid : recipients) {
            if (!jid)
                continue;
            if (const auto member = rosterManager->getContact(jid))
                contacts.append(member);
        }
        if (contacts.size() >= 2)
            OpenWindowsController::getInstance()->OpenNewStartGroupChatWindow(contacts);
        return;
    }
    // A contact without a JID cannot get a chat window.
    if (contact && contact->getJabberId())
        ChatWindowController::getInstance()->ShowSimpleChatDialog(contact->getJabberId(), true, false);
}

void MessagePreviewWidgetController::onContactUpdate(const shared::ContactBase&)
{
    if (!m_window || !m_contact)
        return;
    const auto currentUser = account_manager::AccountManager::getInstance()->getCurrentUser();
    if (!currentUser)
        return;
    // The label is reset to 220 pixels, the same minimum that updateData uses, before the name is
    // cut to fit.
    m_window->lblUsernameFrom->resize(220, m_window->lblUsernameFrom->height());
    showOutsideName(m_window->lblUsernameFrom, m_contact->getName());
    // The shared pointers are compared by identity: the user's own entry reads its presence
    // status, and any other contact reads its show description, as updateData does.
    const QString word = m_contact == currentUser ? currentUser->getPresenceStatus().getDescription()
                                                  : m_contact->getShowDescription();
    m_window->lblStatus->setText(QStringLiteral("(") + presenceTr(word) + QStringLiteral(")"));
}

void MessagePreviewWidgetController::onAvatarChanged(QByteArray)
{
    if (!m_window || !m_contact)
        return;
    const auto avatar = m_contact->getAvatar();
    if (!avatar)
        return;
    QPixmap picture;
    picture.loadFromData(avatar->getData());
    m_window->wdgAvatar->setPixmap(picture, AvatarWidget::defaultGateway);
    // Both the pixmap and the gateway are set to the default gateway.
    m_window->wdgAvatar->setGateway(AvatarWidget::defaultGateway);
    m_window->wdgAvatar->update();
}

void MessagePreviewWidgetController::onResize()
{
    // false keeps the recipient list from being rebuilt on every resize.
    updateData(false);
}

void MessagePreviewWidgetController::onFilesDeleted(std::shared_ptr<filestore_manager::FilestoreFile> file)
{
    // Only the deletion of this very message closes the window.
    if (!file || !m_file || !file->getFileData() || !m_file->getFileData())
        return;
    // File-data keys are compared instead of pointers, so a different object for the same message
    // still closes the window.
    if (file->getFileData()->getKey() == m_file->getFileData()->getKey())
        close();
}

} // namespace desktop_ui
