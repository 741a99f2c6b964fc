/*
 * Keeps folders and files owner-only. createPrivateFolder and createPrivateFile make new paths
 * with owner-only modes. keepPrivate strips group and other rights from one existing path and logs
 * the change, and keepTreePrivate applies it across a tree and counts the changes. modeText
 * formats modes for those log lines.
 */
#include "privatefiles.h"

#include "logging/logmanager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace settings {

namespace {

// The "User" flags tell what the running user may do, not the mode: they
// stay out of what is written back.
const QFileDevice::Permissions kOwnerRights =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// A path counts as open to others when any of these bits is set.
const QFileDevice::Permissions kOthersRights = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                               | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                               | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The mode as the shell shows it, e.g. "0755".
QString modeText(QFileDevice::Permissions permissions)
{
    const int bits = static_cast<int>(permissions);
    // The shifts skip the "User" flags. For example, owner rwx with group and others read-execute
    // is 0x7055, giving "0755".
    const int owner = (bits >> 12) & 7;
    const int group = (bits >> 4) & 7;
    const int other = bits & 7;
    return QStringLiteral("0%1%2%3").arg(owner).arg(group).arg(other);
}

} // namespace

bool createPrivateFolder(const QString& path)
{
    const QString folder = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    // At the root the parent equals the folder, which ends the recursion.
    if (parent != folder && !createPrivateFolder(parent))
        return false;
    QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Success is judged by isDir, so a folder made meanwhile elsewhere also counts.
    return QFileInfo(folder).isDir();
}

bool createPrivateFile(const QString& path)
{
    QFile file(path);
    // NewOnly fails on an existing path. An existing file is then accepted with its mode
    // unchanged, while a folder at the path gives false.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return true;
    return QFileInfo(path).isFile();
}

bool keepPrivate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    const QFileDevice::Permissions before = info.permissions();
    if (!(before & kOthersRights))
        return true;
    // Example: 0644 becomes 0600, and the owner's own rights stay.
    const QFileDevice::Permissions after = before & kOwnerRights;
    if (!QFile::setPermissions(path, after)) {
        LOG_ENTRY(ERROR) << "Private data: " << path << " is open to other users (mode " << modeText(before)
                         << ") and could not be narrowed";
        return false;
    }
    LOG_ENTRY(WARNING) << "Private data: " << path << " was open to other users (mode " << modeText(before)
                       << "); narrowed to " << modeText(after);
    return true;
}

int keepTreePrivate(const QString& folder)
{
    int narrowed = 0;
    auto narrow = [&narrowed](const QString& path) {
        const QFileInfo info(path);
        // The rights check comes first because keepPrivate also returns true for a path that is
        // already private, which must not be counted.
        if (info.exists() && (info.permissions() & kOthersRights) && keepPrivate(path))
            ++narrowed;
    };
    if (QFileInfo(folder).isDir())
        narrow(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        // Links are skipped, so no target is narrowed through them.
        if (!entry.isSymLink())
            narrow(entry.filePath());
    }
    return narrowed;
}

} // namespace settings
