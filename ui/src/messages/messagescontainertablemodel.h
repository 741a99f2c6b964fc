// The rows of the messages pane: one file-store message per row on a single
// column, with every text the pane filters on and the row delegate draws
// handed out through custom roles; the search strings are kept per row, the
// other texts are made on each request. The model neither sorts nor filters; a
// proxy in front of it does. A message is known by its key everywhere: a
// listed key is not added twice and updates and removals find their row by
// key.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

namespace filestore_manager {
class FilestoreFile;
}
namespace object_library {
class JabberId;
}
namespace roster {
class Contact;
}

namespace desktop_ui {

class MessagesContainerTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using FilePtr = std::shared_ptr<filestore_manager::FilestoreFile>;

    enum Roles {
        SearchStringRole = Qt::UserRole,
        FromOrToRole,
        DescriptionRole,
        DateTextRole,
        SortKeyRole,
        ReadRole,
        FileTypeImageRole,
        AttachmentNameRole,
        FileKeyRole,
    };

    explicit MessagesContainerTableModel(QObject* parent);
    ~MessagesContainerTableModel() override;

    // The message of a row; null outside the rows.
    FilePtr itemAt(int row);
    void addItem(FilePtr file);
    void addItems(QList<FilePtr> files);
    void removeItem(FilePtr file);
    void updateItem(FilePtr file);
    void clear();
    // The row of the message with this key, -1 when it is not listed.
    int rowOfKey(const QString& key) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The clock the date texts are measured against (tests fix it); an
    // empty function restores the system clock.
    static void setClock(std::function<QDateTime()> clock);

    static QString keyOf(const FilePtr& file);

Q_SIGNALS:
    void notifyUpdateData(QString key);

public Q_SLOTS:
    void onUpdateContactData(std::shared_ptr<object_library::JabberId> jid);
    void onNameUpdated(std::shared_ptr<roster::Contact> contact);

private:
    QString getSearchString(const FilePtr& file) const;
    QString getFromOrToText(const FilePtr& file) const;
    QString getNameFromJid(const std::shared_ptr<object_library::JabberId>& jid) const;
    QString getDescriptionText(const FilePtr& file) const;
    QString formatDateTime(const QDateTime& moment) const;
    QString getFileTypeImagePath(const FilePtr& file) const;
    bool needUpdateData(const FilePtr& file, const std::shared_ptr<object_library::JabberId>& jid) const;
    void rebuildKeys();

    QMutex m_mutex;
    QList<FilePtr> m_files;
    QHash<QString, int> m_keys;
    // The search strings the proxy filters on, made once per row and made
    // again after the row or a name in it changed (a null entry).
    mutable QList<QString> m_searchStrings;
};

} // namespace desktop_ui
