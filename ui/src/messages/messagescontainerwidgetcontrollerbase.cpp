#include "ui/messages/messagescontainerwidgetcontrollerbase.h"

#include "filestore_manager/filestorefile.h"
#include "filestore_manager/filestoremanager.h"
#include "logging/logmanager.h"
#include "object_library/filestorefiledata.h"
#include "ui/messages/linux/messagescontainerdelegate.h"
#include "ui/messages/messagescontainertablemodel.h"
#include "ui/messages/messagescontainerwidget.h"
#include "ui/messages/messageslistcontextmenu.h"
#include "ui/shell/maincontainercontrollerbase.h"
#include "ui/shell/mainwindowcontroller.h"
#include "ui/shell/openwindowscontroller.h"
#include "ui/toolkit/safemessagebox.h"
#include "ui/toolkit/searchfieldwrapper.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStyle>

namespace desktop_ui {

namespace {

QString paneTr(const char* text)
{
    return QCoreApplication::translate("MessagesContainerWidget", text);
}

void applyStyleAgain(QWidget* widget)
{
    widget->setStyle(QApplication::style());
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

const QString MessagesContainerWidgetControllerBase::InboxExpression = QStringLiteral("^\\[R\\|.\\]");
const QString MessagesContainerWidgetControllerBase::PhotosExpression = QStringLiteral("^\\[R\\|P\\]");
const QString MessagesContainerWidgetControllerBase::VideosExpression = QStringLiteral("^\\[R\\|V\\]");
const QString MessagesContainerWidgetControllerBase::SoundExpression = QStringLiteral("^\\[R\\|S\\]");
const QString MessagesContainerWidgetControllerBase::VoiceExpression = QStringLiteral("^\\[R\\|C\\]");
const QString MessagesContainerWidgetControllerBase::SentExpression = QStringLiteral("^\\[S\\|.\\]");

MessagesContainerWidgetControllerBase::MessagesContainerWidgetControllerBase(MessagesContainerWidget* messagesWidget)
    : SessionManagerListener(messagesWidget)
    , m_categoryExpression(InboxExpression)
    , m_movie(QStringLiteral(":/controls/progress-indicator-16.mng"))
{
    LOG_ENTRY(MEMORY) << "MessagesContainerWidgetControllerBase(MessagesContainerWidget* messagesWidget)";
    setObjectName(QStringLiteral("MessagesContainerWidgetControllerBase"));
    if (!messagesWidget) {
        LOG_ENTRY(ERROR) << "MessagesContainerWidgetControllerBase: widget was null in the constructor";
        return;
    }
    m_view = messagesWidget;
    // The list's last events while the pane is taken apart are not ours to
    // handle.
    connect(messagesWidget, &MessagesContainerWidget::notifyDestroying, this, [this] {
        if (m_view && m_view->tableMessages)
            m_view->tableMessages->removeEventFilter(this);
        m_view = nullptr;
    });
    connectSignals();
    m_view->lblProgress->setMovie(&m_movie);
    m_view->lblProgress->show();
    m_view->tableMessages->installEventFilter(this);
    m_view->searchField->setDefaultText(paneTr("Search Messages"));
    initializeModels();
    m_view->setFocusProxy(m_view->tableMessages);
    m_view->tableMessages->setProperty("IsActive", true);
    applyStyleAgain(m_view->tableMessages);
    m_view->stkMessages->setCurrentWidget(m_view->pageMessages);
}

MessagesContainerWidgetControllerBase::~MessagesContainerWidgetControllerBase()
{
    LOG_ENTRY(MEMORY) << "~MessagesContainerWidgetControllerBase()";
    delete m_pendingConfirmation.data();
    delete m_errorBox.data();
    // The view may be half gone (the controller is its child): its widgets
    // are not touched; the list and the label forget the models and the
    // movie by themselves.
    delete m_proxy;
    delete m_model;
}

void MessagesContainerWidgetControllerBase::connectSignals()
{
    auto* store = filestore_manager::FilestoreManager::getInstance();
    using Store = filestore_manager::FilestoreManager;
    using Self = MessagesContainerWidgetControllerBase;
    connect(store, &Store::notifyStartupSuccess, this, &Self::onFilestoreManagerStartupSuccess);
    connect(store, &Store::notifyNewFilesArrived, this, &Self::onFilestoreManager_FilesReceived);
    connect(store, &Store::notifyFileSent, this, &Self::onFilestoreManager_FileSent);
    connect(store, &Store::notifyFileReadStatusChanged, this, &Self::onFilestoreManager_FileReadChanged);
    connect(store, &Store::notifyFilesDeleted, this, &Self::onFilestoreManager_FileDeleted);
    // A failed deletion keeps its row: the message is still in the store.
    connect(store, &Store::notifyErrorDeleting, this, &Self::onFilestoreManager_ErrorDeleting);
    connect(store, &Store::notifyListChanged, this, &Self::onFilestoreManager_FilesSynchronized);
    connect(m_view->searchField, &SearchFieldWrapper::filterChanged, this, &Self::on_searchField_filterChanged);
    connect(m_view->searchField, &SearchFieldWrapper::cursorDownPressed, this, &Self::onSearchField_DownPressed);
    connect(m_view->tableMessages, &QListView::customContextMenuRequested, this,
            &Self::onCustomContextMenuRequested);
    connect(m_view->tableMessages, &QListView::doubleClicked, this, &Self::on_itemdoubleClicked);
}

void MessagesContainerWidgetControllerBase::initializeModels()
{
    m_model = new MessagesContainerTableModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setFilterRole(MessagesContainerTableModel::SearchStringRole);
    applyMessagesOrdering();
    setFilter(m_categoryExpression + QStringLiteral(".*"));
    m_view->tableMessages->setModel(m_proxy);
    m_delegate = new MessagesContainerDelegate(m_view, m_view->tableMessages->selectionModel());
    m_view->tableMessages->setItemDelegate(m_delegate);
    connect(m_model, &MessagesContainerTableModel::notifyUpdateData, this,
            &MessagesContainerWidgetControllerBase::onUpdateData);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &MessagesContainerWidgetControllerBase::onRowCountModified);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &MessagesContainerWidgetControllerBase::onRowCountModified);
}

void MessagesContainerWidgetControllerBase::initializeFilterMenu()
{
    if (!m_view)
        return;
    auto* menu = new QMenu(m_view->btnSelectFilter);
    m_inboxTitle = paneTr("INBOX");
    m_photosTitle = paneTr("INBOX - Photos");
    m_videosTitle = paneTr("INBOX - Videos");
    m_soundTitle = paneTr("INBOX - Sound");
    m_voiceTitle = paneTr("INBOX - Voice Messages");
    m_sentTitle = paneTr("SENT ITEMS");
    const QList<QPair<QString, QStringList>> entries{
        {paneTr("Inbox"), {InboxExpression, m_inboxTitle}},
        {paneTr("Photos"), {PhotosExpression, m_photosTitle}},
        {paneTr("Videos"), {VideosExpression, m_videosTitle}},
        {paneTr("Sound"), {SoundExpression, m_soundTitle}},
        {paneTr("Voice Messages"), {VoiceExpression, m_voiceTitle}},
        {paneTr("Sent Items"), {SentExpression, m_sentTitle}},
    };
    for (int i = 0; i < entries.size(); ++i) {
        auto* action = new QAction(entries.at(i).first, menu);
        action->setData(entries.at(i).second);
        connect(action, &QAction::triggered, this, &MessagesContainerWidgetControllerBase::on_filter_triggered);
        if (i == entries.size() - 1)
            menu->addSeparator();
        menu->addAction(action);
    }
    m_view->btnSelectFilter->setMenu(menu);
}

void MessagesContainerWidgetControllerBase::setFilter(const QString& pattern)
{
    if (m_proxy)
        m_proxy->setFilterRegularExpression(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
}

void MessagesContainerWidgetControllerBase::applyMessagesOrdering()
{
    if (!m_proxy)
        return;
    m_proxy->setSortRole(MessagesContainerTableModel::SortKeyRole);
    m_proxy->sort(0, Qt::DescendingOrder);
    m_proxy->setDynamicSortFilter(true);
}

void MessagesContainerWidgetControllerBase::applyMessagesCategoryFilter()
{
    if (!m_proxy)
        return;
    setFilter(m_categoryExpression + QStringLiteral(".*"));
    onRowCountModified(QModelIndex(), -1, -1);
}

void MessagesContainerWidgetControllerBase::on_filter_triggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action || !action->data().isValid() || !m_view)
        return;
    const QStringList data = action->data().toStringList();
    if (data.size() < 2)
        return;
    m_categoryExpression = data.at(0);
    QPushButton* button = m_view->btnSelectFilter;
    button->setText(data.at(1));
    const QRect bounds = button->fontMetrics().boundingRect(data.at(1));
    button->setMinimumWidth(bounds.right() - bounds.left() + 24);
    button->setIcon(action->icon());
    m_view->searchField->setText(QString());
    applyMessagesCategoryFilter();
}

void MessagesContainerWidgetControllerBase::on_searchField_filterChanged(QString value)
{
    if (!m_proxy)
        return;
    if (value.isEmpty()) {
        applyMessagesCategoryFilter();
        return;
    }
    // The typed text is matched as it stands, never read as an expression.
    const QString typed = QRegularExpression::escape(m_view->searchField->text());
    const QString scope = m_categoryExpression == SentExpression ? SentExpression : InboxExpression;
    setFilter(scope + QStringLiteral(".*") + typed + QStringLiteral(".*"));
}

QString MessagesContainerWidgetControllerBase::emptySentence(const QString& title) const
{
    if (title == m_inboxTitle)
        return paneTr("There are no messages in your inbox");
    if (title == m_photosTitle)
        return paneTr("There are no messages with picture attachments");
    if (title == m_videosTitle)
        return paneTr("There are no messages with video attachments");
    if (title == m_soundTitle)
        return paneTr("There are no messages with audio attachments");
    if (title == m_voiceTitle)
        return paneTr("There are no voice messages to display");
    return paneTr("There are no items to display");
}

void MessagesContainerWidgetControllerBase::onRowCountModified(QModelIndex, int, int)
{
    if (!m_proxy || !m_view)
        return;
    if (m_proxy->rowCount() > 0)
        onNotEmptyMessageList();
    else
        onEmptyMessageList(m_view->btnSelectFilter->text());
}

void MessagesContainerWidgetControllerBase::onEmptyMessageList(const QString& title)
{
    m_view->lblNoMessagesText->setText(emptySentence(title));
    if (m_view->stkMessages->currentWidget() != m_view->pageNoMessages)
        m_view->stkMessages->setCurrentWidget(m_view->pageNoMessages);
}

void MessagesContainerWidgetControllerBase::onNotEmptyMessageList()
{
    if (m_view->stkMessages->currentWidget() != m_view->pageMessages)
        m_view->stkMessages->setCurrentWidget(m_view->pageMessages);
}

void MessagesContainerWidgetControllerBase::onEstablished()
{
    if (!m_model || !m_view)
        return;
    m_categoryExpression = InboxExpression;
    m_view->searchField->setText(QString());
    applyMessagesOrdering();
    applyMessagesCategoryFilter();
    QMenu* menu = m_view->btnSelectFilter->menu();
    if (menu && !menu->actions().isEmpty())
        menu->actions().first()->activate(QAction::Trigger);
    m_view->stkMessages->setCurrentWidget(m_view->pageNoMessages);
    m_view->lblProgress->show();
    m_movie.start();
}

void MessagesContainerWidgetControllerBase::onFilestoreManagerStartupSuccess()
{
    if (!m_model)
        return;
    if (m_delegate)
        m_delegate->clear();
    auto* store = filestore_manager::FilestoreManager::getInstance();
    const QList<QString> keys = store->list();
    for (const QString& key : keys) {
        if (FilePtr file = store->getFile(key))
            m_model->addItem(file);
    }
}

void MessagesContainerWidgetControllerBase::onFilestoreManager_FilesSynchronized(QList<QString>)
{
    if (!m_model)
        return;
    m_model->clear();
    if (m_delegate)
        m_delegate->clear();
    auto* store = filestore_manager::FilestoreManager::getInstance();
    const QList<QString> keys = store->list();
    QList<FilePtr> files;
    files.reserve(keys.size());
    for (const QString& key : keys) {
        if (FilePtr file = store->getFile(key))
            files.append(file);
    }
    m_model->addItems(files);
    applyMessagesOrdering();
    applyMessagesCategoryFilter();
    m_view->lblProgress->hide();
    m_movie.stop();
}

void MessagesContainerWidgetControllerBase::onFilestoreManager_FilesReceived(QList<QString> filenames)
{
    if (!m_model)
        return;
    auto* store = filestore_manager::FilestoreManager::getInstance();
    for (const QString& key : filenames) {
        if (FilePtr file = store->getFile(key))
            m_model->addItem(file);
    }
}

void MessagesContainerWidgetControllerBase::onFilestoreManager_FileSent(FilePtr file)
{
    if (m_model && file)
        m_model->addItem(file);
}

void MessagesContainerWidgetControllerBase::onFilestoreManager_FileReadChanged(FilePtr file)
{
    if (!m_model || !file)
        return;
    m_model->updateItem(file);
    m_view->tableMessages->viewport()->update();
}

void MessagesContainerWidgetControllerBase::onFilestoreManager_FileDeleted(FilePtr file)
{
    if (!m_model || !file)
        return;
    m_model->removeItem(file);
    applyMessagesOrdering();
    applyMessagesCategoryFilter();
    m_view->tableMessages->viewport()->update();
}

void MessagesContainerWidgetControllerBase::onFilestoreManager_ErrorDeleting(FilePtr file)
{
    if (!m_view || !file)
        return;
    LOG_ENTRY(WARNING) << "onFilestoreManager_ErrorDeleting: " << MessagesContainerTableModel::keyOf(file);
    // One box however many deletions fail while it is open.
    if (m_errorBox && m_errorBox->box() && m_errorBox->box()->isVisible())
        return;
    delete m_errorBox.data();
    m_errorBox = new SafeMessageBox(m_view->window(), QMessageBox::Warning, paneTr("Delete message"),
                                    paneTr("The message could not be deleted."), QMessageBox::NoButton,
                                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    m_errorBox->addButton(QCoreApplication::translate("DialogButtonMessage", "OK"), QMessageBox::AcceptRole);
    QPointer<SafeMessageBox> box = m_errorBox;
    connect(m_errorBox->box(), &QDialog::finished, this, [box] {
        if (box)
            box->deleteLater();
    });
    m_errorBox->box()->open();
}

QMessageBox* MessagesContainerWidgetControllerBase::errorBox() const
{
    return m_errorBox ? m_errorBox->box() : nullptr;
}

void MessagesContainerWidgetControllerBase::onUpdateData(QString key)
{
    if (m_delegate)
        m_delegate->updateData(key);
    if (m_view)
        m_view->tableMessages->viewport()->update();
}

void MessagesContainerWidgetControllerBase::onSessionEnded(error_codes::SessionEndedCause)
{
    if (!m_model)
        return;
    m_model->clear();
    if (m_delegate)
        m_delegate->clear();
    m_view->lblProgress->hide();
    m_movie.stop();
    if (m_pendingConfirmation)
        m_pendingConfirmation->reject();
    if (m_errorBox)
        m_errorBox->reject();
    if (m_menu)
        m_menu->close();
}

void MessagesContainerWidgetControllerBase::on_itemdoubleClicked(QModelIndex index)
{
    if (!m_proxy || !index.isValid())
        return;
    const QModelIndex source = m_proxy->mapToSource(index);
    if (!source.isValid())
        return;
    FilePtr file = m_model->itemAt(source.row());
    if (!file)
        return;
    selectOneFile();
    OpenWindowsController::getInstance()->OpenMessagePreviewWindow(file);
}

void MessagesContainerWidgetControllerBase::onEnterPressed()
{
    if (!m_view)
        return;
    const QModelIndex current = m_view->tableMessages->currentIndex();
    if (current.row() == -1)
        return;
    on_itemdoubleClicked(current);
}

void MessagesContainerWidgetControllerBase::selectOneFile()
{
    QListView* list = m_view->tableMessages;
    const QModelIndex current = list->currentIndex();
    list->selectionModel()->clearSelection();
    list->selectionModel()->setCurrentIndex(m_proxy->index(current.row(), 0),
                                            QItemSelectionModel::ClearAndSelect);
}

void MessagesContainerWidgetControllerBase::onSearchField_DownPressed()
{
    if (!m_view || !m_proxy)
        return;
    QListView* list = m_view->tableMessages;
    list->setFocus(Qt::OtherFocusReason);
    list->selectionModel()->clearSelection();
    list->selectionModel()->setCurrentIndex(m_proxy->index(0, 0), QItemSelectionModel::ClearAndSelect);
}

void MessagesContainerWidgetControllerBase::setFocus()
{
    if (!m_view || !m_view->tableMessages)
        return;
    m_view->tableMessages->setFocus(Qt::OtherFocusReason);
    m_view->tableMessages->activateWindow();
}

void MessagesContainerWidgetControllerBase::grabKeyboard()
{
    if (m_view)
        m_view->tableMessages->grabKeyboard();
}

void MessagesContainerWidgetControllerBase::releaseKeyboard()
{
    if (m_view)
        m_view->tableMessages->releaseKeyboard();
}

void MessagesContainerWidgetControllerBase::connectKeyPressSignals()
{
    MainWindowController* main = MainWindowController::getInstance();
    if (!main) {
        LOG_ENTRY(WARNING) << "connectKeyPressSignals" << ": can't connect key press on main window";
        return;
    }
    connect(main, &MainWindowController::notifyKeyPressedOnMainWindow, this,
            &MessagesContainerWidgetControllerBase::onMainWindowKeyPressed, Qt::UniqueConnection);
}

bool MessagesContainerWidgetControllerBase::searchFieldEmpty() const
{
    return !m_view || m_view->searchField->text().isEmpty();
}

bool MessagesContainerWidgetControllerBase::keyPressedEvent(QKeyEvent* event)
{
    if (!m_view || !event)
        return false;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    SearchFieldWrapper* search = m_view->searchField;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        onEnterPressed();
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (!search->text().isEmpty())
            search->setText(QString());
        else
            m_view->tableMessages->setCurrentIndex(QModelIndex());
        return true;
    }
    if (key == Qt::Key_U && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        if (m_categoryExpression != SentExpression)
            switchReadStatus();
        return true;
    }
    const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier
                       || modifiers == Qt::KeypadModifier;
    const bool letterOrDigit = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    if (plain && letterOrDigit) {
        search->setFocus(Qt::OtherFocusReason);
        search->setText((search->text() + QChar(key)).toLower());
        search->deselect();
        return true;
    }
    if (key == Qt::Key_Backspace) {
        if (!search->text().isEmpty()) {
            search->setFocus(Qt::OtherFocusReason);
            search->setText(search->text().chopped(1).toLower());
            search->deselect();
        }
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_view->tableMessages->selectAll();
        return true;
    }
    return false;
}

void MessagesContainerWidgetControllerBase::onMainWindowKeyPressed(QKeyEvent* event)
{
    MainWindowController* main = MainWindowController::getInstance();
    if (!main || !m_view || !event)
        return;
    if (main->getCurrentView() != MainContainerControllerBase::MESSAGES_VIEW)
        return;
    if (m_view->searchField->hasFocus())
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    keyPressedEvent(event);
}

bool MessagesContainerWidgetControllerBase::eventFilter(QObject* watched, QEvent* event)
{
    if (m_view && watched == m_view->tableMessages) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            m_view->tableMessages->setProperty("IsActive", event->type() == QEvent::FocusIn);
            applyStyleAgain(m_view->tableMessages);
            break;
        case QEvent::KeyPress:
            return keyPressedEvent(static_cast<QKeyEvent*>(event));
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The operations on the selected messages.

QList<MessagesContainerWidgetControllerBase::FilePtr> MessagesContainerWidgetControllerBase::getSelectedFiles()
{
    QList<FilePtr> files;
    if (!m_view || !m_proxy)
        return files;
    const QModelIndexList selected = m_view->tableMessages->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        const QModelIndex source = m_proxy->mapToSource(index);
        if (!source.isValid())
            continue;
        if (FilePtr file = m_model->itemAt(source.row()))
            files.append(file);
    }
    return files;
}

void MessagesContainerWidgetControllerBase::setReadStatus(bool read)
{
    auto* store = filestore_manager::FilestoreManager::getInstance();
    const QList<FilePtr> files = getSelectedFiles();
    for (const FilePtr& file : files) {
        if (!file || !file->getFileData())
            continue;
        if (read)
            store->markAsRead(file);
        else
            store->markAsUnread(file);
    }
}

void MessagesContainerWidgetControllerBase::onMarkReadClicked()
{
    setReadStatus(true);
}

void MessagesContainerWidgetControllerBase::onMarkUnreadClicked()
{
    setReadStatus(false);
}

void MessagesContainerWidgetControllerBase::switchReadStatus()
{
    auto* store = filestore_manager::FilestoreManager::getInstance();
    const QList<FilePtr> files = getSelectedFiles();
    for (const FilePtr& file : files) {
        if (!file || !file->getFileData())
            continue;
        if (file->getFileData()->getRead())
            store->markAsUnread(file);
        else
            store->markAsRead(file);
    }
}

void MessagesContainerWidgetControllerBase::onDeleteClicked()
{
    const QList<FilePtr> files = getSelectedFiles();
    if (files.isEmpty())
        return;
    QString question = files.size() == 1 ? paneTr("Do you really want to delete %0 message?")
                                         : paneTr("Do you really want to delete %0 messages?");
    question.replace(QStringLiteral("%0"), QString::number(files.size()));
    delete m_pendingConfirmation.data();
    m_pendingConfirmation = new SafeMessageBox(nullptr, QMessageBox::NoIcon, paneTr("Delete message"), question,
                                               QMessageBox::NoButton,
                                               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QPointer<SafeMessageBox> confirmation = m_pendingConfirmation;
    QPushButton* deleteButton = confirmation->addButton(QCoreApplication::translate("DialogButtonMessage", "Delete"),
                                                        QMessageBox::AcceptRole);
    QPushButton* noButton =
        confirmation->addButton(QCoreApplication::translate("DialogButtonMessage", "No"), QMessageBox::RejectRole);
    confirmation->setDefaultButton(noButton);
    if (confirmation->box())
        confirmation->box()->setEscapeButton(noButton);
    confirmation->setWindowIcon();
    QPointer<QPushButton> chosenDelete = deleteButton;
    confirmation->exec();
    const bool confirmed = confirmation && chosenDelete && confirmation->clickedButton() == chosenDelete.data();
    if (confirmation)
        confirmation->deleteLater();
    if (!confirmed)
        return;
    auto* store = filestore_manager::FilestoreManager::getInstance();
    for (const FilePtr& file : files)
        store->delFile(file);
}

void MessagesContainerWidgetControllerBase::onCustomContextMenuRequested(QPoint pos)
{
    if (!m_view)
        return;
    const QList<FilePtr> files = getSelectedFiles();
    if (files.isEmpty())
        return;
    auto* menu = new MessagesListContextMenu(m_view->tableMessages, this, files);
    m_menu = menu;
    QPointer<MessagesListContextMenu> guard = menu;
    menu->exec(m_view->tableMessages->viewport()->mapToGlobal(pos));
    if (guard)
        guard->deleteLater();
}

} // namespace desktop_ui
