// The offer, early at start-up, to move a downloaded copy of the client into
// an applications folder: the AppImage file, or the unpacked release folder,
// is copied next to its destination and renamed into place, the old copy
// goes to the Trash and the new one is started. A folder the user cannot
// write is written through pkexec. Never offered for a build tree.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace desktop_ui {

// Where the running copy lies and where copies belong. The system's values
// come from system(); tests replace single fields.
struct BundleLocations {
    QString executable;                // the running program
    QString appImage;                  // $APPIMAGE, empty when not run from one
    QStringList homeApplications;      // ~/.local
    QStringList localApplications;     // /usr, /usr/local, /opt
    QStringList downloadFolders;       // the user's download folders
    QString pkexec;                    // the program asked for an administrator's rights
    std::function<bool(const QString&)> writable;  // whether the user may write a path

    static BundleLocations system();
    // The copy that moves: the AppImage file, or the release folder that
    // holds the program (the parent of its "bin" folder); empty inside a
    // build tree.
    QString bundlePath() const;
    // The running program's counterpart in `copy`, a copy of `bundle` (for
    // an AppImage, the copy itself).
    QString executableIn(const QString& bundle, const QString& copy) const;
};

// Application setting SupressApplicationMoveWarning: the user asked never to
// be offered the move again.
bool UserSupressedAlert();
// Whether `path` is, or lies under, any applications folder.
bool IsInApplicationsFolder(const QString& path, const BundleLocations& where = BundleLocations::system());
// True when the offer is suppressed, when there is no copy to move, or when
// the copy already lies in an applications folder.
bool VelmoraIsInApplicationsFolder(const BundleLocations& where = BundleLocations::system());
// Moves a file or folder to the user's Trash.
bool Trash(const QString& path);

// What the offer ended with.
enum class MoveResult {
    NotMoved,   // declined, suppressed, not possible or failed: start from here
    Relaunched  // the copy in place was started (or was running already): end now
};
MoveResult MoveToApplicationsFolderIfNecessary(const BundleLocations& where = BundleLocations::system());

class BundleLocationHelper
{
public:
    BundleLocationHelper();
    explicit BundleLocationHelper(BundleLocations where);

    bool checkApplicationNeedsMove();
    // 1 when the copy in place was started and this process should end, 0
    // when the start goes on from here. The arguments are not used.
    int runMoveDialog(int argc, char** argv);

private:
    BundleLocations m_where;
};

} // namespace desktop_ui
