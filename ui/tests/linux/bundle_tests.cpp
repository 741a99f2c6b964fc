// The offer to move a downloaded copy into place, in the program's
// throw-away home: a release folder whose name is shell syntax is copied
// into ~/.local, trashed and started from there, and nothing its name says
// is ever run; an unwritable target goes through a pkexec of the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "settings/settingsmanager.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "ui/linux/bundlelocationhelper.h"

using desktop_ui::BundleLocationHelper;
using desktop_ui::BundleLocations;

namespace {

// The name holds a quote and semicolons around "touch x". Any code that passes it through a shell
// would create a file named x, and expectNoX looks for that file.
const QString kFolderName = QStringLiteral("it's;touch x;");

// Truncates any existing file. It fails only when the file cannot be opened; the write itself is
// not checked. The executable flag adds the owner's execute bits.
bool writeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

// Every file named "x" below a folder.
QStringList filesNamedX(const QString& folder)
{
    // The search is recursive and includes hidden and system entries. Each hit is returned as a
    // full path, so the assertion shows where a command ran.
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() == QLatin1String("x"))
            found << path;
    }
    return found;
}

// The copies in a folder, temporary or replaced ones included.
QStringList copiesIn(const QString& folder)
{
    // filter keeps every entry whose name contains the folder name. Hidden ".name.part-…" copies
    // are therefore caught as well as the final folder.
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(kFolderName);
}

// Answers the next message box of the given name when it shows: keeps its
// picture, hands it to `inspect` and clicks the button with the text.
class BoxAnswer : public QObject
{
public:
    // The timer starts at construction, so the answer must be created before the call that shows
    // the box.
    BoxAnswer(const QString& name, const QString& button, std::function<void(QMessageBox*)> inspect = {})
        : m_name(name)
        , m_button(button)
        , m_inspect(std::move(inspect))
    {
        // Polling every 30 ms also happens inside the modal loop of a box being shown, which is
        // how the box gets answered while runMoveDialog is still blocked.
        m_poll.setInterval(30);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start();
    }
    bool seen = false;
    QString text;
    QString informativeText;

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // Only a visible box with the expected object name is answered. Other boxes, or one
            // not shown yet, are skipped until a later tick.
            if (!box || !box->isVisible() || box->objectName() != m_name)
                continue;
            // Stopped first, so each BoxAnswer handles one box at most once.
            m_poll.stop();
            seen = true;
            text = box->text();
            informativeText = box->informativeText();
            // Runs before any button is pressed, so it can still tick the box's checkbox or
            // capture it.
            if (m_inspect)
                m_inspect(box);
            if (m_button == QLatin1String("<Escape>")) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == m_button) {
                    button->click();
                    return;
                }
            }
            // No button carries the wanted text, so the box is rejected rather than left open to
            // block the test.
            box->reject();
            return;
        }
    }

    QString m_name;
    QString m_button;
    std::function<void(QMessageBox*)> m_inspect;
    QTimer m_poll;
};

class MoveOffer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A "do not ask again" left by an earlier test would hide the offer, so the setting is
        // removed before each test.
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application/SupressApplicationMoveWarning"));
        home = test_support::testHome();
        ASSERT_TRUE(scratch.isValid());
        // The release sits in the test home's Downloads under the shell-syntax name. The
        // destination is that same name under ~/.local.
        release = home + QStringLiteral("/Downloads/") + kFolderName;
        homeApplications = home + QStringLiteral("/.local");
        destination = homeApplications + QLatin1Char('/') + kFolderName;
        // Leftovers from an earlier run would change what the copy finds and what the checks see.
        for (const QString& path : {release, destination})
            QDir(path).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(release + QStringLiteral("/bin")));
        ASSERT_TRUE(QDir().mkpath(homeApplications));
        marker = scratch.filePath(QStringLiteral("relaunched"));
        // The fake program writes its own $0 into the marker file, so the marker tells which copy
        // of the program was started.
        ASSERT_TRUE(writeFile(release + QStringLiteral("/bin/velmora"),
                              "#!/bin/sh\nprintf '%s\\n' \"$0\" > '" + marker.toUtf8() + "'\n", true));
        ASSERT_TRUE(writeFile(release + QStringLiteral("/data.txt"), "release data"));
        // A relative link lets the test check that links are copied as links and still resolve
        // inside the new copy.
        ASSERT_TRUE(QFile::link(QStringLiteral("data.txt"), release + QStringLiteral("/data-link")));
        // Anything run through a shell would create "x" in its folder.
        previousFolder = QDir::currentPath();
        // The current folder becomes scratch. A stray "touch x" run from here would land where
        // expectNoX looks.
        ASSERT_TRUE(QDir::setCurrent(scratch.path()));

        where = BundleLocations::system();
        where.executable = release + QStringLiteral("/bin/velmora");
        where.appImage.clear();
        where.homeApplications = {homeApplications};
        where.downloadFolders = {home + QStringLiteral("/Downloads")};
    }

    void TearDown() override
    {
        // Restores the working folder and clears the setting again, so a ticked box does not leak
        // into later tests.
        QDir::setCurrent(previousFolder);
        settings::SettingsManager::userSettings().remove(QStringLiteral("Application/SupressApplicationMoveWarning"));
    }

    void expectNoX()
    {
        // Both the home folder and the working folder are searched, since a shell could have run
        // in either.
        EXPECT_EQ(filesNamedX(home), QStringList());
        EXPECT_EQ(filesNamedX(scratch.path()), QStringList());
    }

    QString trashed() const
    {
        // The layout used by the freedesktop trash, under the test's data home: the release ends
        // up in Trash/files under its own name.
        return test_support::testDataHome() + QStringLiteral("/Trash/files/") + kFolderName;
    }

    QTemporaryDir scratch;
    QString home;
    QString release;
    QString homeApplications;
    QString destination;
    QString marker;
    QString previousFolder;
    BundleLocations where;
};

void saveArtifact(QWidget* widget, const QString& name)
{
    ui_test::saveScreenshot(widget, name);
}

TEST_F(MoveOffer, AcceptedCopiesIntoLocalTrashesTheOldCopyAndStartsTheNewOne)
{
    BundleLocationHelper helper(where);
    // The release lies in a download folder and not in an applications folder, so a move is
    // needed.
    ASSERT_TRUE(helper.checkApplicationNeedsMove());
    BoxAnswer answer(QStringLiteral("moveToApplicationsBox"), QStringLiteral("Move to Applications Folder"),
                     [](QMessageBox* box) {
                         ASSERT_NE(box->checkBox(), nullptr);
                         saveArtifact(box, QStringLiteral("move-to-applications.png"));
                     });
    // Returns 1 once the copy has been moved into place and started.
    EXPECT_EQ(helper.runMoveDialog(0, nullptr), 1);
    ASSERT_TRUE(answer.seen);
    EXPECT_EQ(answer.text, QStringLiteral("Move to Applications folder in your Home folder?"));
    EXPECT_EQ(answer.informativeText, QStringLiteral("I can move myself to the Applications folder if you'd like. "
                                                     "This will keep your Downloads folder uncluttered."));

    EXPECT_EQ(test_support::readFile(destination + QStringLiteral("/data.txt")), QByteArray("release data"));
    // The relative link resolves to the copied data.txt inside the destination, not back to the
    // release.
    EXPECT_EQ(QFileInfo(destination + QStringLiteral("/data-link")).symLinkTarget(),
              destination + QStringLiteral("/data.txt"));
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/data-link")).isSymLink());
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/bin/velmora")).isExecutable());
    // The release has left Downloads and is found in the trash instead.
    EXPECT_FALSE(QFileInfo::exists(release));
    EXPECT_TRUE(QFileInfo(trashed() + QStringLiteral("/bin/velmora")).exists());
    // No temporary copy is left beside the destination.
    EXPECT_EQ(copiesIn(homeApplications), QStringList{kFolderName});
    // The new copy is started asynchronously, so the test waits for the marker to be written.
    ASSERT_TRUE(test_support::waitUntil([this] { return !test_support::readFile(marker).isEmpty(); }));
    EXPECT_EQ(test_support::readFile(marker).trimmed(), (destination + QStringLiteral("/bin/velmora")).toUtf8());
    expectNoX();
    // Empties the trash entry, so later tests that expect nothing trashed start clean.
    QDir(trashed()).removeRecursively();
}

TEST_F(MoveOffer, AFailedCopyShowsTheFailureAndLeavesEverythingInPlace)
{
    // A pipe in the release cannot be copied (reading it would block).
    ASSERT_EQ(::mkfifo(QFile::encodeName(release + QStringLiteral("/pipe")).constData(), 0600), 0);
    // An older release already at the destination must survive a failed copy.
    ASSERT_TRUE(QDir().mkpath(destination));
    ASSERT_TRUE(writeFile(destination + QStringLiteral("/old.txt"), "older release"));
    BundleLocationHelper helper(where);
    BoxAnswer answer(QStringLiteral("moveToApplicationsBox"), QStringLiteral("Move to Applications Folder"));
    BoxAnswer failure(QStringLiteral("moveFailedBox"), QStringLiteral("OK"));
    // Returns 0 when the move fails, after the failure box has been answered.
    EXPECT_EQ(helper.runMoveDialog(0, nullptr), 0);
    ASSERT_TRUE(answer.seen);
    EXPECT_TRUE(failure.seen);
    EXPECT_EQ(failure.text, QStringLiteral("Could not move to Applications folder"));
    EXPECT_EQ(test_support::readFile(destination + QStringLiteral("/old.txt")), QByteArray("older release"));
    // No temporary copy is left behind, and the old destination keeps its name.
    EXPECT_EQ(copiesIn(homeApplications), QStringList{kFolderName});
    EXPECT_TRUE(QFileInfo::exists(release + QStringLiteral("/bin/velmora")));
    EXPECT_FALSE(QFileInfo::exists(trashed()));
    // An empty marker means nothing was started.
    EXPECT_TRUE(test_support::readFile(marker).isEmpty());
}

TEST_F(MoveOffer, DeclinedWithTheBoxTickedIsNotOfferedAgain)
{
    BundleLocationHelper helper(where);
    BoxAnswer answer(QStringLiteral("moveToApplicationsBox"), QStringLiteral("Do Not Move"),
                     [](QMessageBox* box) { box->checkBox()->setChecked(true); });
    EXPECT_EQ(helper.runMoveDialog(0, nullptr), 0);
    ASSERT_TRUE(answer.seen);
    EXPECT_TRUE(desktop_ui::UserSupressedAlert());
    // Once the alert is suppressed, the offer is no longer made.
    EXPECT_FALSE(helper.checkApplicationNeedsMove());
    EXPECT_TRUE(QFileInfo::exists(release + QStringLiteral("/bin/velmora")));
    EXPECT_FALSE(QFileInfo::exists(destination));
}

// Escape answers "Do Not Move".
TEST_F(MoveOffer, DeclinedWithoutTheBoxIsOfferedAgain)
{
    BundleLocationHelper helper(where);
    BoxAnswer answer(QStringLiteral("moveToApplicationsBox"), QStringLiteral("<Escape>"));
    EXPECT_EQ(helper.runMoveDialog(0, nullptr), 0);
    ASSERT_TRUE(answer.seen);
    // Without the checkbox, nothing is saved and the offer is made again next time.
    EXPECT_TRUE(helper.checkApplicationNeedsMove());
    EXPECT_FALSE(QFileInfo::exists(destination));
}

TEST_F(MoveOffer, ACopyTheUserCannotChangeOnAWritableMountIsNotOffered)
{
    const QString bundle = release;
    where.writable = [bundle](const QString& path) { return path != bundle; };
    BundleLocationHelper helper(where);
    // A move is still needed on paper.
    EXPECT_TRUE(helper.checkApplicationNeedsMove());
    BoxAnswer answer(QStringLiteral("moveToApplicationsBox"), QStringLiteral("Do Not Move"));
    EXPECT_EQ(helper.runMoveDialog(0, nullptr), 0);
    // Gives the poller time to spot a box, should one have been left open after the call.
    test_support::waitPeriod(100);
    EXPECT_FALSE(answer.seen);
    EXPECT_FALSE(QFileInfo::exists(destination));
}

TEST_F(MoveOffer, ABuildTreeIsNeverOffered)
{
    // A CMakeCache.txt beside the release folder marks it as a build tree, so there is no bundle
    // path to move.
    ASSERT_TRUE(writeFile(home + QStringLiteral("/Downloads/CMakeCache.txt"), "# build tree\n"));
    EXPECT_EQ(where.bundlePath(), QString());
    EXPECT_FALSE(BundleLocationHelper(where).checkApplicationNeedsMove());
    QFile::remove(home + QStringLiteral("/Downloads/CMakeCache.txt"));
    // Once the marker file is gone, the bundle path is the release folder again.
    EXPECT_EQ(where.bundlePath(), release);
}

TEST_F(MoveOffer, AnAppImageIsTheFileItself)
{
    const QString image = home + QStringLiteral("/Downloads/Velmora-1.7.0.AppImage");
    ASSERT_TRUE(writeFile(image, "image", true));
    where.appImage = image;
    // With an AppImage set, the bundle is the image file itself, not a folder.
    EXPECT_EQ(where.bundlePath(), image);
    // For an image, the executable in the target is the target itself.
    EXPECT_EQ(where.executableIn(image, homeApplications + QStringLiteral("/Velmora-1.7.0.AppImage")),
              homeApplications + QStringLiteral("/Velmora-1.7.0.AppImage"));
    QFile::remove(image);
}

// pkexec is played by a script that writes its arguments, one a line, and
// then either answers as a dismissed authentication (126) or runs them.
class PrivilegedMove : public MoveOffer
{
protected:
    void SetUp() override
    {
        MoveOffer::SetUp();
        // A fatal failure in the base SetUp has already ended the test's setup, so nothing further
        // is prepared.
        if (HasFatalFailure())
            return;
        record = scratch.filePath(QStringLiteral("pkexec-calls"));
        ASSERT_TRUE(QDir().mkpath(scratch.filePath(QStringLiteral("bin"))));
        previousPath = qgetenv("PATH");
        // The scratch bin folder goes first on PATH, so a bare "pkexec" finds the fake script
        // before any real one.
        qputenv("PATH", scratch.filePath(QStringLiteral("bin")).toUtf8() + ':' + previousPath);
        // The home folder's applications folder counts as not writable.
        const QString target = homeApplications;
        where.writable = [target](const QString& path) { return path != target; };
    }
    void TearDown() override
    {
        qputenv("PATH", previousPath);
        MoveOffer::TearDown();
    }
    void fakePkexec(const QByteArray& action)
    {
        // Each argument is appended on its own line, and each call ends with a "=====" line. Then
        // the given action runs with the same arguments.
        ASSERT_TRUE(writeFile(scratch.filePath(QStringLiteral("bin/pkexec")),
                              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.toUtf8() +
                                  "'; done\nprintf '%s\\n' '=====' >> '" + record.toUtf8() + "'\n" + action + "\n",
                              true));
    }
    QList<QStringList> calls() const
    {
        // Starts with one open call. Each separator closes it and opens the next one. The last
        // list, opened after the final separator, is empty and is dropped: "a\nb\n=====\n" gives
        // [[a,b]], and a missing record gives [].
        QList<QStringList> result{{}};
        for (const QString& line : QString::fromUtf8(test_support::readFile(record)).split(QLatin1Char('\n'))) {
            if (line == QLatin1String("====="))
                result.append(QStringList());
            else if (!line.isEmpty())
                result.last().append(line);
        }
        result.removeLast();
        return result;
    }

    QString record;
    QByteArray previousPath;
};

TEST_F(PrivilegedMove, ADismissedAuthenticationChangesNothing)
{
    // Exit status 126 stands for a dismissed authentication.
    fakePkexec("exit 126");
    BundleLocationHelper helper(where);
    BoxAnswer answer(QStringLiteral("moveToApplicationsBox"), QStringLiteral("Move to Applications Folder"));
    BoxAnswer failure(QStringLiteral("moveFailedBox"), QStringLiteral("OK"));
    // A dismissed authentication returns 0 and shows no failure box.
    EXPECT_EQ(helper.runMoveDialog(0, nullptr), 0);
    ASSERT_TRUE(answer.seen);
    EXPECT_TRUE(answer.informativeText.endsWith(QStringLiteral("Note that this will require an administrator password.")));
    EXPECT_FALSE(failure.seen);
    // The temporary copy is hidden beside the destination and named after the release and this
    // process's id.
    const QString part = homeApplications + QStringLiteral("/.") + kFolderName + QStringLiteral(".part-") +
                         QString::number(QCoreApplication::applicationPid());
    ASSERT_EQ(calls().size(), 1);
    // The release name arrives as one intact argument after "--", so none of its shell syntax is
    // taken apart.
    EXPECT_EQ(calls().first(), (QStringList{QStringLiteral("/bin/cp"), QStringLiteral("-pR"), QStringLiteral("-T"),
                                            QStringLiteral("--"), release, part}));
    EXPECT_TRUE(QFileInfo::exists(release + QStringLiteral("/bin/velmora")));
    // The copy never ran, so not even the temporary folder exists.
    EXPECT_EQ(copiesIn(homeApplications), QStringList());
    EXPECT_FALSE(QFileInfo::exists(trashed()));
    EXPECT_TRUE(test_support::readFile(marker).isEmpty());
    expectNoX();
}

TEST_F(PrivilegedMove, AnAuthorizedCopyReplacesTheOldDestinationByRename)
{
    // This fake passes its arguments straight to exec, so the copy, the rename and the removal
    // really happen.
    fakePkexec("exec \"$@\"");
    ASSERT_TRUE(QDir().mkpath(destination));
    ASSERT_TRUE(writeFile(destination + QStringLiteral("/old.txt"), "older release"));
    BundleLocationHelper helper(where);
    BoxAnswer answer(QStringLiteral("moveToApplicationsBox"), QStringLiteral("Move to Applications Folder"));
    EXPECT_EQ(helper.runMoveDialog(0, nullptr), 1);
    ASSERT_TRUE(answer.seen);
    const QList<QStringList> made = calls();
    ASSERT_EQ(made.size(), 3);
    // The copy comes first; then the rename onto the destination; then the rm -rf of what was
    // replaced.
    EXPECT_EQ(made.at(0).first(), QStringLiteral("/bin/cp"));
    EXPECT_EQ(made.at(1).first(), QStringLiteral("/bin/mv"));
    EXPECT_EQ(made.at(1).last(), destination);
    EXPECT_EQ(made.at(2).mid(0, 3), (QStringList{QStringLiteral("/bin/rm"), QStringLiteral("-rf"), QStringLiteral("--")}));
    EXPECT_EQ(test_support::readFile(destination + QStringLiteral("/data.txt")), QByteArray("release data"));
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/old.txt")));
    EXPECT_EQ(copiesIn(homeApplications), QStringList{kFolderName});
    EXPECT_FALSE(QFileInfo::exists(release));
    ASSERT_TRUE(test_support::waitUntil([this] { return !test_support::readFile(marker).isEmpty(); }));
    expectNoX();
    QDir(trashed()).removeRecursively();
}

struct FolderCase {
    const char* path;
    bool inApplications;
};

// gtest prints a case by its path, so a failure names the folder that was judged wrong.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.path; }

class ApplicationsFolderTest : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(ApplicationsFolderTest, WholeFolderNamesOnly)
{
    // The system defaults, plus one home applications folder.
    BundleLocations where = BundleLocations::system();
    where.homeApplications = {QStringLiteral("/home/eve/.local")};
    const QString path = QString::fromUtf8(GetParam().path);
    // Streaming the path makes a failing case name its path in the output.
    EXPECT_EQ(desktop_ui::IsInApplicationsFolder(path, where), GetParam().inApplications) << path.toStdString();
}

// Matches go by whole folder names. /usr2, /optional and .localized are rejected even though they
// begin with a listed folder's text. A trailing slash, or the folder itself such as /opt, still
// counts.
INSTANTIATE_TEST_SUITE_P(Paths, ApplicationsFolderTest,
                         ::testing::Values(FolderCase{"/usr/bin", true}, FolderCase{"/usr/local/velmora", true},
                                           FolderCase{"/opt/velmora", true}, FolderCase{"/opt", true},
                                           FolderCase{"/home/eve/.local/velmora", true},
                                           FolderCase{"/home/eve/.local/", true},
                                           FolderCase{"/usr2/velmora", false}, FolderCase{"/optional/velmora", false},
                                           FolderCase{"/home/eve/.localized/velmora", false},
                                           FolderCase{"/home/eve/Downloads/velmora", false},
                                           FolderCase{"/tmp/velmora", false}));

} // namespace
