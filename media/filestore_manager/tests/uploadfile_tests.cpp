// Which local files may be sent to the file store, as one table: the size
// limits, forbidden suffixes in any letter case and their harmless
// look-alikes, hidden files, executables without a suffix, missing and
// unreadable files. A bundle (code 8) does not exist on this platform.
#include "error_codes/errorcodes.h"
#include "filestore_manager/uploadfile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using filestore_manager::UploadFile;

namespace {

// Marks a row that open() must accept; every row is compared against it before its error code is
// looked at.
constexpr int ACCEPTED = -1;
// Size value for which prepare creates no file at all.
constexpr qint64 MISSING = -1;

// One row of the table; name becomes the gtest case name, so it must be a unique identifier.
struct FileCase {
    const char* name;
    QString fileName;
    qint64 size;  // MISSING: no file at all
    QFileDevice::Permissions permissions;
    int expected;  // an error_codes::UploadError, or ACCEPTED
    // Rows that need this are skipped under effective uid 0, as permission bits do not stop root
    // from reading.
    bool needsNonRoot = false;
};

// gtest finds this through argument lookup and prints only the row's name in failure messages.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Owner bits only; setPermissions replaces every bit, so group and others get none.
const QFileDevice::Permissions READ_WRITE = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The owner exec bit marks a suffix-less file as an executable, unlike "README" with READ_WRITE.
const QFileDevice::Permissions EXECUTABLE = READ_WRITE | QFileDevice::ExeOwner;

// The rows pin the rule order: 5242880 bytes pass, 5242881 and 0 fail; suffixes match in any case
// and only the last one counts; a forbidden suffix beats the hidden-file check; a missing file
// beats the suffix check.
const FileCase fileCases[] = {
    {"PlainTextFile", "notes.txt", 100, READ_WRITE, ACCEPTED},
    {"OneByte", "one.bin", 1, READ_WRITE, ACCEPTED},
    {"ExactlyFiveMebibytes", "big.bin", 5242880, READ_WRITE, ACCEPTED},
    {"EmptyFile", "empty.txt", 0, READ_WRITE, error_codes::UPLOAD_FILE_SIZE},
    {"OneByteOverFiveMebibytes", "huge.bin", 5242881, READ_WRITE, error_codes::UPLOAD_FILE_SIZE},
    {"ExeLowerCase", "setup.exe", 10, READ_WRITE, error_codes::UPLOAD_FORBIDDEN_TYPE},
    {"ExeMixedCase", "setup.Exe", 10, READ_WRITE, error_codes::UPLOAD_FORBIDDEN_TYPE},
    {"ExeUpperCase", "setup.EXE", 10, READ_WRITE, error_codes::UPLOAD_FORBIDDEN_TYPE},
    {"Html", "page.html", 10, READ_WRITE, error_codes::UPLOAD_FORBIDDEN_TYPE},
    {"Htm", "page.HTM", 10, READ_WRITE, error_codes::UPLOAD_FORBIDDEN_TYPE},
    {"OnlyTheLastSuffixCounts", "archive.exe.txt", 10, READ_WRITE, ACCEPTED},
    {"HtIsNoHtm", "page.ht", 10, READ_WRITE, ACCEPTED},
    {"MlIsNoHtml", "page.ml", 10, READ_WRITE, ACCEPTED},
    {"GzIsAllowed", "data.gz", 10, READ_WRITE, ACCEPTED},
    {"SIsNoScr", "code.s", 10, READ_WRITE, ACCEPTED},
    {"ExecutableWithoutSuffix", "tool", 10, EXECUTABLE, error_codes::UPLOAD_EXECUTABLE},
    {"NoSuffixNotExecutable", "README", 10, READ_WRITE, ACCEPTED},
    {"ExecutableWithAllowedSuffix", "run.sh", 10, EXECUTABLE, ACCEPTED},
    {"HiddenFile", ".profile.txt", 10, READ_WRITE, error_codes::UPLOAD_HIDDEN_FILE},
    {"HiddenWithForbiddenSuffixIsForbiddenFirst", ".setup.exe", 10, READ_WRITE,
     error_codes::UPLOAD_FORBIDDEN_TYPE},
    {"Missing", "gone.txt", MISSING, READ_WRITE, error_codes::UPLOAD_FILE_NOT_FOUND},
    {"MissingWithForbiddenSuffix", "gone.exe", MISSING, READ_WRITE, error_codes::UPLOAD_FILE_NOT_FOUND},
    {"Unreadable", "secret.txt", 10, QFileDevice::WriteOwner, error_codes::UPLOAD_FILE_UNREADABLE, true},
};

// Each test gets a fresh temporary directory, removed with the fixture.
class FileCheck : public ::testing::TestWithParam<FileCase>
{
protected:
    QString prepare(const FileCase& c)
    {
        const QString path = dir.filePath(c.fileName);
        // A missing case gets only a path, so open() finds nothing there.
        if (c.size == MISSING)
            return path;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // resize fills with zeros to the exact size, e.g. 5242881 bytes, without writing content.
        file.resize(c.size);
        file.close();
        // Permissions are set after the file is written, so a row such as Unreadable can drop its
        // read bit.
        EXPECT_TRUE(file.setPermissions(c.permissions));
        return path;
    }
    QTemporaryDir dir;
};

TEST_P(FileCheck, GivesItsVerdict)
{
    const FileCase& c = GetParam();
    if (c.needsNonRoot && geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    // The path comes from prepare, which must run after the root check above.
    UploadFile reader(prepare(c), QStringLiteral("sid"));
    // The spy is connected before open(), so it catches errors emitted during the call.
    QSignalSpy errors(&reader, &UploadFile::notifyUploadError);
    const bool opened = reader.open();
    if (c.expected == ACCEPTED) {
        EXPECT_TRUE(opened);
        EXPECT_EQ(errors.count(), 0);
        // An accepted file reports the size it was created with.
        EXPECT_EQ(reader.getFileSize(), c.size);
        return;
    }
    EXPECT_FALSE(opened);
    // ASSERT stops before at(0) is read when no error came.
    ASSERT_EQ(errors.count(), 1);
    // First argument of the first emission, read back from QVariant as an UploadError.
    EXPECT_EQ(errors.at(0).at(0).value<error_codes::UploadError>(), c.expected);
}

// Names come from each row, e.g. Upload/FileCheck.GivesItsVerdict/ExeLowerCase.
INSTANTIATE_TEST_SUITE_P(Upload, FileCheck, ::testing::ValuesIn(fileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

TEST(UploadFileList, EveryForbiddenSuffixIsRefused)
{
    QTemporaryDir dir;
    // Pins the list length, so adding or removing a suffix must update this count.
    ASSERT_EQ(UploadFile::forbiddenExtensions().size(), 34);
    for (const QString& suffix : UploadFile::forbiddenExtensions()) {
        // The suffix is lowercased, so this loop tests lowercase matching only.
        const QString path = dir.filePath(QStringLiteral("f.") + suffix.toLower());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte keeps the size check from refusing, leaving the suffix as the only cause.
        file.write("x");
        file.close();
        UploadFile reader(path, QStringLiteral("sid"));
        QSignalSpy errors(&reader, &UploadFile::notifyUploadError);
        // The suffix is printed with a failure to show which entry passed.
        EXPECT_FALSE(reader.open()) << suffix.toStdString();
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).value<error_codes::UploadError>(), error_codes::UPLOAD_FORBIDDEN_TYPE);
    }
}

TEST(UploadFileList, DirectoryIsNotSent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("folder.d"));
    ASSERT_TRUE(QDir().mkdir(path));
    UploadFile reader(path, QStringLiteral("sid"));
    QSignalSpy errors(&reader, &UploadFile::notifyUploadError);
    EXPECT_FALSE(reader.open());
    // Only a single error is required here, not which code it carries.
    EXPECT_EQ(errors.count(), 1);
}

} // namespace
