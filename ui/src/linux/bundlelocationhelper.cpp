/*
 * Decides at start-up whether the running copy should move into an applications folder and, when
 * the user agrees, moves it. MoveToApplicationsFolderIfNecessary finds the bundle through
 * BundleLocations and asks the question. It then copies either through plainCopy, with the user's
 * own rights and the Trash for a replaced copy, or through authorizedCopy, with cp, mv and rm run
 * by pkexec. Both build the copy under a hidden temporary name beside the destination and rename
 * it into place. Afterwards the original goes to the Trash unless it sits on a read-only mount,
 * and the new copy is started.
 */
#include "ui/linux/bundlelocationhelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <sys/statvfs.h>
#include <unistd.h>

#include "settings/settingsmanager.h"

namespace desktop_ui {

namespace {

// These lines go to the system log (stderr or the journal): the offer runs
// before the application's own log is set up.
void systemLog(const QString& line)
{
    qInfo().noquote() << line;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("BundleLocationHelper", text);
}

QString withoutTrailingSlash(const QString& path)
{
    // cleanPath folds '//' and '.' parts. The loop then drops any trailing slash but keeps a lone
    // '/', so '/opt/' and '/opt' compare equal.
    QString clean = QDir::cleanPath(path);
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean;
}

// A whole-component prefix: "/usr" holds "/usr/bin" but not "/usr2".
bool liesUnder(const QString& path, const QString& folder)
{
    const QString p = withoutTrailingSlash(path);
    const QString f = withoutTrailingSlash(folder);
    // An empty folder contains nothing, so an empty download or applications entry matches no
    // path.
    if (f.isEmpty())
        return false;
    // For the root folder the prefix is '/' itself, since '//' would match nothing. So every
    // absolute path lies under '/'.
    return p == f || p.startsWith(f == QLatin1String("/") ? f : f + QLatin1Char('/'));
}

bool isBuildTree(const QString& folder)
{
    QDir dir(folder);
    // Walks from the folder up to the root. A CMakeCache.txt in the folder or in any ancestor
    // marks a build tree, so a program run from a build's bin folder is never offered the move.
    do {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return true;
    } while (dir.cdUp());
    return false;
}

bool onReadOnlyMount(const QString& path)
{
    struct statvfs info = {};
    // A path that cannot be queried counts as not read-only. The caller then drops the offer when
    // that path is also not writable.
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return (info.f_flag & ST_RDONLY) != 0;
}

// A process whose program lies in the copy at `destination`, other than
// this one.
bool runsFrom(const QString& destination)
{
    const qint64 own = QCoreApplication::applicationPid();
    // Each numeric entry in /proc is a process; other entries fail the number check and are
    // skipped.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || id == own)
            continue;
        // The exe link of a process this user may not inspect reads as empty and is passed over.
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (!program.isEmpty() && liesUnder(program, destination))
            return true;
    }
    return false;
}

// Copies a file or a folder tree, links as links, keeping permissions.
bool copyTree(const QString& source, const QString& target)
{
    const QFileInfo info(source);
    if (info.isSymLink()) {
        // The link as written, relative links staying relative.
        QByteArray written(4096, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(source).constData(), written.data(), written.size());
        // A result that fills the whole 4096-byte buffer may be cut short, so the copy fails
        // rather than write a truncated link.
        if (length <= 0 || length >= written.size())
            return false;
        written.truncate(length);
        return ::symlink(written.constData(), QFile::encodeName(target).constData()) == 0;
    }
    // Only regular files and folders belong in a release; a pipe or a
    // device would block or copy something else.
    if (info.isFile())
        return QFile::copy(source, target);
    if (!info.isDir())
        return false;
    // mkdir fails when the target already exists, so a copy never merges into an existing folder.
    if (!QDir().mkdir(target))
        return false;
    const QStringList entries =
        QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!copyTree(source + QLatin1Char('/') + entry, target + QLatin1Char('/') + entry))
            return false;
    }
    // Permissions are applied only after the children are written, so a source folder without
    // write permission can still be filled in the copy.
    QFile::setPermissions(target, info.permissions());
    return true;
}

void removeTree(const QString& path)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link and never entered.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// pkexec's answer when the user dismissed the authentication dialog.
const int kAuthorizationCanceled = 126;

// Runs one program with an administrator's rights; the values travel as
// arguments, never through a shell.
int runPrivileged(const BundleLocations& where, const QString& program, const QStringList& arguments)
{
    QProcess process;
    // ForwardedChannels passes the program's output and errors straight to this process's own
    // streams.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(where.pkexec, QStringList{program} + arguments);
    // The program gets ten seconds to start. One that never starts gives -1, and so does one that
    // crashes.
    if (!process.waitForStarted(10000))
        return -1;
    // There is no time limit, because the wait includes the time the user spends in the
    // authentication dialog.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

enum class CopyResult { Copied, Canceled, Failed, SwitchedToRunning };

// The copy is made beside the destination and takes its place by rename
// once complete, so a failed copy leaves the destination as it was.
QString temporarySibling(const QString& destination)
{
    const QFileInfo info(destination);
    // For '/home/u/.local/app' and process 1234 this gives '/home/u/.local/.app.part-1234'. The
    // name is hidden and sits in the same folder, so the final rename stays within one file
    // system.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part-") +
           QString::number(QCoreApplication::applicationPid());
}

CopyResult authorizedCopy(const BundleLocations& where, const QString& bundle, const QString& destination)
{
    // Refuses empty paths, and refuses a destination whose last name differs from the bundle's.
    // The privileged mv and rm can therefore only touch paths named after this bundle.
    if (bundle.trimmed().isEmpty() || destination.trimmed().isEmpty() ||
        QFileInfo(destination).fileName() != QFileInfo(bundle).fileName())
        return CopyResult::Failed;
    const QString part = temporarySibling(destination);
    // For destination '/opt/app' and process 1234, old is '/opt/app.old-1234'.
    const QString old = destination + QStringLiteral(".old-") + QString::number(QCoreApplication::applicationPid());
    // -T copies the bundle as part itself rather than into it, -p keeps modes and times, and --
    // stops a path beginning with '-' from being read as an option.
    int code = runPrivileged(where, QStringLiteral("/bin/cp"),
                             {QStringLiteral("-pR"), QStringLiteral("-T"), QStringLiteral("--"), bundle, part});
    if (code == kAuthorizationCanceled) {
        systemLog(QStringLiteral("INFO -- Not moving because user canceled authorization"));
        return CopyResult::Canceled;
    }
    if (code != 0)
        return CopyResult::Failed;
    // The copy replaces the destination by rename; a replaced one is kept
    // aside under a name of its own and removed afterwards.
    const bool replacing = QFileInfo::exists(destination) || QFileInfo(destination).isSymLink();
    QStringList move{QStringLiteral("-T")};
    // mv's simple backup appends the suffix to the replaced destination. The suffix is old without
    // the destination prefix, '.old-1234' in the example, so the replaced copy lands exactly at
    // old.
    if (replacing)
        move << QStringLiteral("--backup=simple") << QStringLiteral("--suffix=") + old.mid(destination.size());
    move << QStringLiteral("--") << part << destination;
    code = runPrivileged(where, QStringLiteral("/bin/mv"), move);
    if (code != 0) {
        systemLog(QStringLiteral("ERROR -- Could not rename '%1' to '%2'").arg(part, destination));
        return code == kAuthorizationCanceled ? CopyResult::Canceled : CopyResult::Failed;
    }
    // A leftover old copy only logs a warning, because the new copy is already in place.
    if (replacing && runPrivileged(where, QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), QStringLiteral("--"), old}) != 0)
        systemLog(QStringLiteral("WARNING -- Could not remove the replaced copy '%1'").arg(old));
    return CopyResult::Copied;
}

CopyResult plainCopy(const BundleLocations& where, const QString& bundle, const QString& destination)
{
    const QString program = where.executableIn(bundle, destination);
    const bool exists = QFileInfo::exists(destination) || QFileInfo(destination).isSymLink();
    // When a process already runs from the destination, replacing it is skipped and that copy's
    // program is started instead.
    if (exists && runsFrom(destination)) {
        systemLog(QStringLiteral("INFO -- Switching to an already running version"));
        QProcess::startDetached(program, {});
        return CopyResult::SwitchedToRunning;
    }
    const QString part = temporarySibling(destination);
    // A temporary copy left by an earlier attempt under the same process id would make copyTree's
    // mkdir fail, so it is cleared first.
    removeTree(part);
    if (!copyTree(bundle, part)) {
        removeTree(part);
        systemLog(QStringLiteral("ERROR -- Could not copy '%1' to '%2'").arg(bundle, destination));
        systemLog(QStringLiteral("ERROR -- Could not copy myself to %1").arg(destination));
        return CopyResult::Failed;
    }
    // The existing destination goes to the Trash before the rename, since a rename onto an
    // existing name fails.
    if (exists && !Trash(destination)) {
        removeTree(part);
        return CopyResult::Failed;
    }
    if (!QDir().rename(part, destination)) {
        removeTree(part);
        systemLog(QStringLiteral("ERROR -- Could not copy myself to %1").arg(destination));
        return CopyResult::Failed;
    }
    return CopyResult::Copied;
}

void showFailure()
{
    QMessageBox box(QMessageBox::Warning, QString(), tr("Could not move to Applications folder"));
    box.setObjectName(QStringLiteral("moveFailedBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

BundleLocations BundleLocations::system()
{
    BundleLocations where;
    // applicationFilePath needs an application object. Without one, the executable stays empty and
    // bundlePath returns empty unless an AppImage is set.
    if (QCoreApplication::instance())
        where.executable = QCoreApplication::applicationFilePath();
    where.appImage = qEnvironmentVariable("APPIMAGE");
    where.homeApplications = {QDir::homePath() + QStringLiteral("/.local")};
    where.localApplications = {QStringLiteral("/usr"), QStringLiteral("/usr/local"), QStringLiteral("/opt")};
    where.downloadFolders = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    where.pkexec = QStringLiteral("pkexec");
    where.writable = [](const QString& path) { return ::access(QFile::encodeName(path).constData(), W_OK) == 0; };
    return where;
}

QString BundleLocations::bundlePath() const
{
    // An AppImage file takes precedence, since the whole program is that one file.
    if (!appImage.isEmpty() && QFileInfo(appImage).isFile())
        return QFileInfo(appImage).absoluteFilePath();
    if (executable.isEmpty())
        return QString();
    QDir folder = QFileInfo(executable).absoluteDir();
    // Example: '/home/u/Downloads/app/bin/prog' gives '/home/u/Downloads/app'. A program that is
    // not in a 'bin' folder gives its own folder.
    if (folder.dirName() == QLatin1String("bin"))
        folder.cdUp();
    if (isBuildTree(folder.absolutePath()))
        return QString();
    return folder.absolutePath();
}

QString BundleLocations::executableIn(const QString& bundle, const QString& copy) const
{
    if (QFileInfo(bundle).isFile())
        return copy;
    // Example: bundle '/d/app', executable '/d/app/bin/prog' and copy '/home/u/.local/app' give
    // '/home/u/.local/app/bin/prog'.
    return copy + QLatin1Char('/') + QDir(bundle).relativeFilePath(QFileInfo(executable).absoluteFilePath());
}

bool UserSupressedAlert()
{
    const QVariant value = settings::SettingsManager::getApplicationSetting(settings::SupressApplicationMoveWarning);
    // An unset setting reads as invalid and means not suppressed.
    return value.isValid() && value.toBool();
}

bool IsInApplicationsFolder(const QString& path, const BundleLocations& where)
{
    // Home folders are checked together with the system-wide ones.
    for (const QString& folder : where.homeApplications + where.localApplications) {
        if (liesUnder(path, folder))
            return true;
    }
    return false;
}

bool VelmoraIsInApplicationsFolder(const BundleLocations& where)
{
    if (UserSupressedAlert())
        return true;
    const QString bundle = where.bundlePath();
    // An empty bundle path, as in a build tree or without a program path, counts as already in
    // place, so nothing is offered.
    return bundle.isEmpty() || IsInApplicationsFolder(bundle, where);
}

bool Trash(const QString& path)
{
    // The home Trash lies in the data folder, which a new account may not
    // have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (QFile::moveToTrash(path))
        return true;
    systemLog(QStringLiteral("ERROR -- Could not trash '%1'").arg(path));
    return false;
}

MoveResult MoveToApplicationsFolderIfNecessary(const BundleLocations& where)
{
    if (UserSupressedAlert())
        return MoveResult::NotMoved;
    const QString bundle = where.bundlePath();
    if (bundle.isEmpty() || IsInApplicationsFolder(bundle, where))
        return MoveResult::NotMoved;

    const QString title = tr("Move to Applications folder?");
    const QString homeTitle = tr("Move to Applications folder in your Home folder?");
    const QString informative = tr("I can move myself to the Applications folder if you'd like.");
    const QString moveButton = tr("Move to Applications Folder");
    const QString stayButton = tr("Do Not Move");
    const QString passwordNote = tr("Note that this will require an administrator password.");
    const QString downloadsNote = tr("This will keep your Downloads folder uncluttered.");

    // A copy on a read-only mount (an image or a medium) is copied but left
    // where it is.
    const bool writable = where.writable(bundle);
    // A bundle that is neither writable nor on a read-only mount could not be removed afterwards,
    // so the offer is dropped. A bundle on a read-only mount is still offered, and its original is
    // simply left behind.
    const bool fromReadOnlyMount = !writable && onReadOnlyMount(bundle);
    if (!writable && !fromReadOnlyMount) {
        systemLog(QStringLiteral("INFO -- No access to delete the app. Not offering to move it."));
        return MoveResult::NotMoved;
    }

    QString target;
    bool installInHome = false;
    // ~/.local is chosen when it exists as a folder. Otherwise the last system folder is used,
    // which is /opt from system().
    if (!where.homeApplications.isEmpty() && QFileInfo(where.homeApplications.first()).isDir()) {
        target = where.homeApplications.first();
        installInHome = true;
    } else if (!where.localApplications.isEmpty()) {
        target = where.localApplications.last();
    }
    if (target.isEmpty())
        return MoveResult::NotMoved;
    // Example: target '/home/u/.local' and bundle '/home/u/Downloads/app' give destination
    // '/home/u/.local/app'.
    const QString destination = withoutTrailingSlash(target) + QLatin1Char('/') + QFileInfo(bundle).fileName();
    // Authorization depends on the target folder, not on the destination inside it.
    const bool needsAuthorization = !where.writable(target);

    bool inDownloads = false;
    for (const QString& folder : where.downloadFolders)
        inDownloads = inDownloads || liesUnder(bundle, folder);

    QMessageBox box;
    box.setObjectName(QStringLiteral("moveToApplicationsBox"));
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(installInHome ? homeTitle : title);
    // The password note takes precedence over the downloads note, and at most one of them is
    // added.
    if (needsAuthorization)
        box.setInformativeText(informative + QLatin1Char(' ') + passwordNote);
    else if (inDownloads)
        box.setInformativeText(informative + QLatin1Char(' ') + downloadsNote);
    else
        box.setInformativeText(informative);
    QPushButton* move = box.addButton(moveButton, QMessageBox::AcceptRole);
    QPushButton* stay = box.addButton(stayButton, QMessageBox::RejectRole);
    box.setDefaultButton(move);
    box.setEscapeButton(stay);
    auto* suppress = new QCheckBox(tr("Do not show this message again"));
    QFont small = suppress->font();
    // The font shrinks by one point unless it is 2 points or less. A font sized in pixels reports
    // -1 and is left as it is.
    if (small.pointSizeF() > 2)
        small.setPointSizeF(small.pointSizeF() - 1);
    suppress->setFont(small);
    box.setCheckBox(suppress);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    box.raise();
    box.activateWindow();
    // exec blocks until a button or Escape closes the box; Escape counts as the stay button.
    box.exec();

    // Closing the box any way but the move button declines. The suppress choice is stored only
    // when the user declines.
    if (box.clickedButton() != move) {
        if (suppress->isChecked())
            settings::SettingsManager::setApplicationSetting(settings::SupressApplicationMoveWarning, true);
        return MoveResult::NotMoved;
    }

    systemLog(QStringLiteral("INFO -- Moving myself to the Applications folder"));
    // Computed from the bundle's layout before copying, because the copy keeps that same layout.
    const QString program = where.executableIn(bundle, destination);
    CopyResult result;
    if (needsAuthorization) {
        result = authorizedCopy(where, bundle, destination);
        // A dismissed authentication ends quietly, with no failure box.
        if (result == CopyResult::Canceled)
            return MoveResult::NotMoved;
        if (result == CopyResult::Failed)
            systemLog(QStringLiteral("ERROR -- Could not copy myself to %1 with authorization").arg(destination));
    } else {
        result = plainCopy(where, bundle, destination);
    }
    // Only plainCopy can report SwitchedToRunning.
    if (result == CopyResult::SwitchedToRunning)
        return MoveResult::Relaunched;
    if (result != CopyResult::Copied) {
        showFailure();
        return MoveResult::NotMoved;
    }

    // An original on a read-only mount cannot be trashed and stays where it is.
    if (!fromReadOnlyMount && !Trash(bundle))
        systemLog(QStringLiteral("WARNING -- Could not delete application after moving it to Applications folder"));
    // The start-up has not reached the single-instance check yet, so the
    // copy in place can start at once; this process ends right after.
    if (!QProcess::startDetached(program, {}))
        systemLog(QStringLiteral("ERROR -- Could not start %1").arg(program));
    return MoveResult::Relaunched;
}

BundleLocationHelper::BundleLocationHelper()
    : m_where(BundleLocations::system())
{
}

BundleLocationHelper::BundleLocationHelper(BundleLocations where)
    : m_where(std::move(where))
{
}

bool BundleLocationHelper::checkApplicationNeedsMove()
{
    return !VelmoraIsInApplicationsFolder(m_where);
}

int BundleLocationHelper::runMoveDialog(int, char**)
{
    // Maps Relaunched to 1 and every other outcome to 0.
    return MoveToApplicationsFolderIfNecessary(m_where) == MoveResult::Relaunched ? 1 : 0;
}

} // namespace desktop_ui
