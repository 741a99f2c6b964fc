// The logic of the messages pane: fills the list from the file store and
// follows it, filters by category and search, opens a message's preview on
// a double click or Return, drives the list from the keyboard, and acts on
// the selected messages (read marks, deletion after a confirmation, the
// context menu).
#pragma once

#include "ui/messages/linux/messagescontainerdelegate.h"
#include "ui/messages/messagescontainerwidget.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/sessionmanagerlistener.h"

#include <QList>
#include <QModelIndex>
#include <QMovie>
#include <QPointer>
#include <QString>

#include <memory>

// Forward declarations only: the header holds these types by pointer or reference, so their
// definitions are not needed here.
class QKeyEvent;
class QMessageBox;
class QSortFilterProxyModel;

namespace filestore_manager {
class FilestoreFile;
}

namespace desktop_ui {

class MessagesContainerDelegate;
class MessagesContainerTableModel;
class MessagesContainerWidget;
class MessagesListContextMenu;
class SafeMessageBox;

// A SessionManagerListener, so it receives onEstablished and onSessionEnded. It owns no widgets of
// its own and reaches the list through the view, the table model, the sort/filter proxy and the
// delegate it holds.
class MessagesContainerWidgetControllerBase : public SessionManagerListener
{
    Q_OBJECT
public:
    using FilePtr = std::shared_ptr<filestore_manager::FilestoreFile>;

    // The category expressions: anchored at the start of the search string.
    static const QString InboxExpression;
    static const QString PhotosExpression;
    static const QString VideosExpression;
    static const QString SoundExpression;
    static const QString VoiceExpression;
    static const QString SentExpression;

    explicit MessagesContainerWidgetControllerBase(MessagesContainerWidget* messagesWidget);
    ~MessagesContainerWidgetControllerBase() override;

    // Virtual so a subclass can choose which child widget takes the focus.
    virtual void setFocus();
    void grabKeyboard();
    void releaseKeyboard();
    virtual void connectKeyPressSignals();

    // The operations on the selected messages.
    void setReadStatus(bool read);
    void switchReadStatus();

    // The context menu compares this against SentExpression to hide the read mark in the sent
    // category.
    QString categoryExpression() const { return m_categoryExpression; }
    MessagesContainerTableModel* sourceModel() const { return m_model; }
    QSortFilterProxyModel* proxyModel() const { return m_proxy; }
    MessagesContainerDelegate* delegate() const { return m_delegate; }
    MessagesContainerWidget* view() const { return m_view; }
    // Held in a QPointer, so this reads null once the confirmation box has been destroyed.
    SafeMessageBox* pendingConfirmation() const { return m_pendingConfirmation; }
    QMessageBox* errorBox() const;
    // The sentence of the empty page for a category title.
    QString emptySentence(const QString& title) const;

    // Standard QObject filter hook: returning true stops the event before it reaches the watched
    // object.
    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    void onMainWindowKeyPressed(QKeyEvent* event);
    void onUpdateData(QString key);
    void onDeleteClicked();
    void onMarkReadClicked();
    void onMarkUnreadClicked();
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onCustomContextMenuRequested(QPoint pos);
    QList<std::shared_ptr<filestore_manager::FilestoreFile>> getSelectedFiles();
    void onFilestoreManagerStartupSuccess();
    virtual void on_searchField_filterChanged(QString value);
    virtual void on_filter_triggered();
    void on_itemdoubleClicked(QModelIndex index);
    void onSearchField_DownPressed();
    void onFilestoreManager_FileSent(std::shared_ptr<filestore_manager::FilestoreFile> file);
    void onFilestoreManager_FilesSynchronized(QList<QString> keys);
    void onFilestoreManager_FileReadChanged(std::shared_ptr<filestore_manager::FilestoreFile> file);
    void onFilestoreManager_FilesReceived(QList<QString> filenames);
    void onFilestoreManager_FileDeleted(std::shared_ptr<filestore_manager::FilestoreFile> file);
    void onFilestoreManager_ErrorDeleting(std::shared_ptr<filestore_manager::FilestoreFile> file);
    // The parameters follow the shape of the model's rows-inserted and rows-removed signals; the
    // defaults let it also be called with no arguments.
    void onRowCountModified(QModelIndex index = QModelIndex(), int start = -1, int end = -1);

protected:
    virtual void selectOneFile();
    // Returns whether the key was handled; virtual so a subclass can add keys of its own.
    virtual bool keyPressedEvent(QKeyEvent* event);
    virtual void onEmptyMessageList(const QString& title);
    virtual void onNotEmptyMessageList();

    void connectSignals();
    void initializeModels();
    void initializeFilterMenu();
    void applyMessagesOrdering();
    void applyMessagesCategoryFilter();
    void onEnterPressed();
    bool searchFieldEmpty() const;
    void setFilter(const QString& pattern);

    // The view, delegate and dialogs sit in QPointers, which become null when their objects are
    // destroyed. The model and proxy are raw pointers that start null, so the accessors can return
    // null.
    QPointer<MessagesContainerWidget> m_view;
    MessagesContainerTableModel* m_model = nullptr;
    QPointer<MessagesContainerDelegate> m_delegate;
    QSortFilterProxyModel* m_proxy = nullptr;
    QString m_categoryExpression;
    // Held by value, so the movie lives exactly as long as the controller.
    QMovie m_movie;
    QPointer<SafeMessageBox> m_pendingConfirmation;
    QPointer<SafeMessageBox> m_errorBox;
    QPointer<MessagesListContextMenu> m_menu;
    // Six title strings, held alongside the six category expressions declared above.
    QString m_inboxTitle;
    QString m_photosTitle;
    QString m_videosTitle;
    QString m_soundTitle;
    QString m_voiceTitle;
    QString m_sentTitle;
};

} // namespace desktop_ui
