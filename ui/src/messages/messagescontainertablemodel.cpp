/*
 * Presents a flat list of file-store messages as a one-column table model. m_keys maps each
 * message key to its row and is kept in step with m_files; it is used to reject duplicates and to
 * find rows. A parallel list holds search strings that are built lazily. data() serves one value
 * per role: names taken from the roster, a description or voice-message length, a date formatted
 * by how recent it is, a sort key, the read flag and an icon path. Roster name and contact signals
 * drop the cached search strings of the affected rows and emit notifyUpdateData with each row's
 * key.
 */
#include "ui/messages/messagescontainertablemodel.h"

#include "filestore_manager/filestorefile.h"
#include "internationalization/internationalization.h"
#include "logging/logmanager.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "roster/contact.h"
#include "roster/rostermanager.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTimeZone>

namespace desktop_ui {

namespace {

// One replaceable clock is shared by every model instance. It is empty by default, so messagesNow
// falls back to the system time.
std::function<QDateTime()>& messagesClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime messagesNow()
{
    const auto& clock = messagesClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

// Strings are looked up in the "MessagesContainerWidget" translation context rather than under
// this class's name.
QString messagesTr(const char* text)
{
    return QCoreApplication::translate("MessagesContainerWidget", text);
}

} // namespace

MessagesContainerTableModel::MessagesContainerTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    roster::RosterManager* rosterManager = roster::RosterManager::getInstance();
    connect(rosterManager, &roster::RosterManager::notifyNameUpdated, this,
            &MessagesContainerTableModel::onNameUpdated);
    // An added contact goes through onNameUpdated, which takes its jid. A removal already arrives
    // as a jid and goes straight to onUpdateContactData.
    connect(rosterManager, &roster::RosterManager::notifyContactAdded, this,
            &MessagesContainerTableModel::onNameUpdated);
    connect(rosterManager, &roster::RosterManager::notifyContactRemoved, this,
            &MessagesContainerTableModel::onUpdateContactData);
    LOG_ENTRY(MEMORY) << "MessagesContainerTableModel(QObject* parent)";
}

MessagesContainerTableModel::~MessagesContainerTableModel()
{
    disconnect(roster::RosterManager::getInstance(), nullptr, this, nullptr);
    LOG_ENTRY(MEMORY) << "~MessagesContainerTableModel()";
}

void MessagesContainerTableModel::setClock(std::function<QDateTime()> clock)
{
    // The clock is static, so this affects all instances; passing an empty function restores the
    // system time.
    messagesClock() = std::move(clock);
}

QString MessagesContainerTableModel::keyOf(const FilePtr& file)
{
    // Every file without file data maps to the same empty key, so only the first such file is ever
    // listed.
    if (!file || !file->getFileData())
        return QString();
    return file->getFileData()->getKey();
}

MessagesContainerTableModel::FilePtr MessagesContainerTableModel::itemAt(int row)
{
    QMutexLocker locker(&m_mutex);
    // A row out of range gives a null pointer rather than failing.
    if (row < 0 || row >= m_files.size())
        return FilePtr();
    return m_files.at(row);
}

int MessagesContainerTableModel::rowOfKey(const QString& key) const
{
    return m_keys.value(key, -1);
}

void MessagesContainerTableModel::rebuildKeys()
{
    m_keys.clear();
    m_keys.reserve(m_files.size());
    // Removing a row shifts every later row down by one, so the whole hash is rebuilt. For
    // example, after row 2 of 5 is removed, the former rows 3 and 4 become rows 2 and 3.
    for (int row = 0; row < m_files.size(); ++row)
        m_keys.insert(keyOf(m_files.at(row)), row);
}

void MessagesContainerTableModel::addItem(FilePtr file)
{
    if (!file)
        return;
    QMutexLocker locker(&m_mutex);
    const QString key = keyOf(file);
    if (m_keys.contains(key)) {
        LOG_ENTRY(DEBUG) << "addItem: already listed";
        return;
    }
    const int row = int(m_files.size());
    beginInsertRows(QModelIndex(), row, row);
    m_files.append(std::move(file));
    // A null string marks the search string as not built yet; data() fills it on the first
    // SearchStringRole request.
    m_searchStrings.append(QString());
    m_keys.insert(key, row);
    endInsertRows();
}

void MessagesContainerTableModel::addItems(QList<FilePtr> files)
{
    QMutexLocker locker(&m_mutex);
    // A single reset covers the whole batch, so views re-read every row, including the rows that
    // were already there.
    beginResetModel();
    m_files.reserve(m_files.size() + files.size());
    for (FilePtr& file : files) {
        if (!file)
            continue;
        const QString key = keyOf(file);
        if (m_keys.contains(key))
            continue;
        // The key is stored before the append, so its row equals the old size, which is the new
        // row's index. A duplicate later in the same batch is then caught by the contains check.
        m_keys.insert(key, int(m_files.size()));
        m_files.append(std::move(file));
    }
    // Every search string is reset to null and the list is sized to match m_files, so cached
    // strings of existing rows are dropped as well.
    m_searchStrings = QList<QString>(m_files.size());
    endResetModel();
}

void MessagesContainerTableModel::removeItem(FilePtr file)
{
    if (!file || !file->getFileData())
        return;
    QMutexLocker locker(&m_mutex);
    const int row = m_keys.value(keyOf(file), -1);
    if (row < 0) {
        LOG_ENTRY(WARNING) << "removeItem" << ": item not found";
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_files.removeAt(row);
    m_searchStrings.removeAt(row);
    rebuildKeys();
    endRemoveRows();
}

void MessagesContainerTableModel::updateItem(FilePtr file)
{
    if (!file || !file->getFileData())
        return;
    QMutexLocker locker(&m_mutex);
    const int row = m_keys.value(keyOf(file), -1);
    if (row < 0) {
        LOG_ENTRY(WARNING) << "updateItem" << ": item not found";
        return;
    }
    // A new read mark is the usual change: announced alone, it leaves the
    // proxy's order and filter (and this row's search string) as they are.
    const auto before = m_files.at(row) ? m_files.at(row)->getFileData() : nullptr;
    const auto after = file->getFileData();
    // The update counts as read-only when these five fields match. A missing old row or missing
    // old data counts as a full change.
    const bool onlyRead = before && before->getDescription() == after->getDescription()
                          && before->getTags() == after->getTags() && before->getSender() == after->getSender()
                          && before->getRecipient() == after->getRecipient()
                          && before->getDuration() == after->getDuration();
    m_files[row] = std::move(file);
    const QModelIndex changed = index(row, 0);
    if (onlyRead) {
        // Only ReadRole is announced, so a proxy filtering or sorting on other roles keeps its
        // state and the cached search string stays in use.
        Q_EMIT dataChanged(changed, changed, {ReadRole});
        return;
    }
    // The cache is cleared so that the next SearchStringRole request rebuilds the string from the
    // new data.
    m_searchStrings[row] = QString();
    // With no roles given, views treat every role of the row as changed.
    Q_EMIT dataChanged(changed, changed);
}

void MessagesContainerTableModel::clear()
{
    beginResetModel();
    m_files.clear();
    m_keys.clear();
    m_searchStrings.clear();
    endResetModel();
}

int MessagesContainerTableModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent has no children and no columns.
    return parent.isValid() ? 0 : int(m_files.size());
}

int MessagesContainerTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant MessagesContainerTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return QVariant();
    const FilePtr& file = m_files.at(index.row());
    if (!file)
        return QVariant();
    switch (role) {
    case SearchStringRole: {
        // Built on first request and kept until updateItem, addItems or a roster change clears it.
        QString& cached = m_searchStrings[index.row()];
        if (cached.isNull())
            cached = getSearchString(file);
        return cached;
    }
    case FromOrToRole:
        return getFromOrToText(file);
    case DescriptionRole:
        return getDescriptionText(file);
    case DateTextRole:
        return formatDateTime(file->getTimestamp());
    case SortKeyRole:
        // Every field is fixed-width and zero-padded from the year down to milliseconds, so
        // comparing the strings orders rows by time.
        return file->getTimestamp().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    case ReadRole:
        return file->getFileData() ? file->getFileData()->getRead() : false;
    case FileTypeImageRole:
        return getFileTypeImagePath(file);
    case AttachmentNameRole: {
        const QString tags = file->getTags();
        // Plain and voice messages have no attachment name to show.
        if (tags == QLatin1String("message") || tags == QLatin1String("voicemessage"))
            return QString();
        return file->getName();
    }
    case FileKeyRole:
        return keyOf(file);
    default:
        return QVariant();
    }
}

QString MessagesContainerTableModel::getSearchString(const FilePtr& file) const
{
    const QString tags = file->getTags();
    // The prefix lets a text filter match direction and kind. For example, a received image
    // becomes "[R|P]" followed by its description, file name and sender's name.
    QChar letter(QLatin1Char('O'));
    if (tags == QLatin1String("voicemessage"))
        letter = QLatin1Char('C');
    else if (tags == QLatin1String("audio"))
        letter = QLatin1Char('S');
    else if (tags == QLatin1String("image"))
        letter = QLatin1Char('P');
    else if (tags == QLatin1String("video"))
        letter = QLatin1Char('V');
    const bool received = file->getFileData() && file->getFileData()->getReceived();
    return (received ? QStringLiteral("[R|") : QStringLiteral("[S|")) + letter + QLatin1Char(']')
           + file->getDescription() + file->getName() + getFromOrToText(file);
}

QString MessagesContainerTableModel::getFromOrToText(const FilePtr& file) const
{
    if (!file)
        return QString();
    // A received message shows its sender; a sent one shows its recipients.
    if (file->getFileData() && file->getFileData()->getReceived())
        return getNameFromJid(file->getSender());
    const auto recipients = file->getRecipients();
    if (recipients.isEmpty())
        return QString();
    const QString first = getNameFromJid(recipients.first());
    if (recipients.size() == 1)
        return first;
    // One pass over the template, so that a name holding "%1" stays as it is.
    QString text = messagesTr("%0 (and %1 others)");
    // With 3 recipients the template becomes "%0 (and 2 others)", and the first recipient's name
    // then replaces %0.
    text.replace(QStringLiteral("%1"), QString::number(recipients.size() - 1));
    const int at = int(text.indexOf(QStringLiteral("%0")));
    // If a translation lacks %0, the name is not inserted at all.
    if (at >= 0)
        text.replace(at, 2, first);
    return text;
}

QString MessagesContainerTableModel::getNameFromJid(const std::shared_ptr<object_library::JabberId>& jid) const
{
    if (!jid)
        return QString();
    // A roster name takes precedence; otherwise the jid's friendly form is used.
    const auto contact = roster::RosterManager::getInstance()->getContact(jid);
    if (contact)
        return contact->getName();
    return jid->getFriendlyJid();
}

QString MessagesContainerTableModel::getDescriptionText(const FilePtr& file) const
{
    const QString description = file->getDescription();
    // A description that is only whitespace counts as empty, but a non-empty one is returned
    // untrimmed.
    if (!description.trimmed().isEmpty())
        return description;
    if (file->getTags() != QLatin1String("voicemessage"))
        return QString();
    const int duration = file->getDuration();
    const int minutes = duration / 60;
    // For example, 125 seconds gives minutes 2 and seconds 5, shown as "Voice Message (2:05)".
    const int seconds = duration - 60 * minutes;
    QString text = messagesTr("Voice Message (%0:%1)");
    // The seconds are padded to two digits with '0', so 5 becomes "05".
    text.replace(QStringLiteral("%1"), QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0')));
    text.replace(QStringLiteral("%0"), QString::number(minutes));
    return text;
}

QString MessagesContainerTableModel::formatDateTime(const QDateTime& moment) const
{
    const QDateTime now = messagesNow();
    // The moment is converted to the clock's time zone, so the clock decides which calendar day
    // and year the moment falls in.
    const QDateTime local = moment.toTimeZone(now.timeZone());
    auto* international = internationalization::International::getInstance();
    // The same calendar day shows only the time, the same year shows month and day, and anything
    // older shows the full date in the user's date format.
    if (local.date().daysTo(now.date()) == 0)
        return international->getStringDateTime(local, QStringLiteral("hh:mm"));
    if (local.date().year() == now.date().year())
        return international->getStringDateTime(local, QStringLiteral("MMM dd"));
    return international->getStringDate(local.date(), international->getDateFormat());
}

QString MessagesContainerTableModel::getFileTypeImagePath(const FilePtr& file) const
{
    const QString tags = file->getTags();
    if (tags == QLatin1String("voicemessage"))
        return QStringLiteral(":/messages/filetypes/attachment-voice.png");
    if (tags == QLatin1String("audio"))
        return QStringLiteral(":/messages/filetypes/attachment-audio.png");
    if (tags == QLatin1String("image"))
        return QStringLiteral(":/messages/filetypes/attachment-photo.png");
    if (tags == QLatin1String("video"))
        return QStringLiteral(":/messages/filetypes/attachment-video.png");
    // Any other tag value, including an empty one, gets the unknown-type icon.
    return QStringLiteral(":/messages/filetypes/attachment-unknown.png");
}

void MessagesContainerTableModel::onNameUpdated(std::shared_ptr<roster::Contact> contact)
{
    // A contact without a jid cannot be matched to any row and is ignored.
    if (!contact || !contact->getJabberId())
        return;
    onUpdateContactData(contact->getJabberId());
}

void MessagesContainerTableModel::onUpdateContactData(std::shared_ptr<object_library::JabberId> jid)
{
    if (!jid)
        return;
    QMutexLocker locker(&m_mutex);
    // Every row is checked, and each matching row emits its own notifyUpdateData; no dataChanged
    // is emitted here.
    for (int row = 0; row < m_files.size(); ++row) {
        const FilePtr& file = m_files.at(row);
        if (file && needUpdateData(file, jid)) {
            // The cached search string contains the sender or recipient names, so it has to be
            // rebuilt.
            m_searchStrings[row] = QString();
            Q_EMIT notifyUpdateData(keyOf(file));
        }
    }
}

bool MessagesContainerTableModel::needUpdateData(const FilePtr& file,
                                                 const std::shared_ptr<object_library::JabberId>& jid) const
{
    if (!file || !jid)
        return false;
    // For a received message only the sender is compared; for a sent one, a match with any
    // recipient is enough.
    if (file->getFileData() && file->getFileData()->getReceived()) {
        const auto sender = file->getSender();
        return sender && jid->compareTo(sender, false);
    }
    const auto recipients = file->getRecipients();
    for (const auto& recipient : recipients) {
        if (recipient && jid->compareTo(recipient, false))
            return true;
    }
    return false;
}

} // namespace desktop_ui
