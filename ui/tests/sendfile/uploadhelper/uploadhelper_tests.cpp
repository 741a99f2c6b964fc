// The size and failure texts of uploads, row by row.
#include "ui/pickers/uploadhelper.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using desktop_ui::UploadHelper;

struct SizeCase {
    const char* name;
    qint64 bytes;
    const char* text;
};

class UploadSizeText : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(UploadSizeText, WordsTheSize)
{
    // The rows show that below one mebibyte the size is whole kibibytes, truncated: 1023 bytes
    // gives "0 KB" and 1048575 gives "1023 KB". From 1048576 up it is mebibytes to one decimal,
    // rounded: 3000000 / 1048576 = 2.86 gives "2.9 MB", and 1500000 / 1048576 = 1.43 gives "1.4
    // MB". No larger unit follows, so three gibibytes read "3072.0 MB". The texts are plain ASCII,
    // so fromLatin1 is enough.
    EXPECT_EQ(UploadHelper::getStringSize(GetParam().bytes), QString::fromLatin1(GetParam().text));
}

// The lambda names each test after its row. The 2147483648 row lies one past the largest 32-bit
// int, so the count must stay 64-bit through the call.
INSTANTIATE_TEST_SUITE_P(
    Sizes, UploadSizeText,
    ::testing::Values(SizeCase{"Empty", 0, "0 KB"}, SizeCase{"JustUnderOneKibibyte", 1023, "0 KB"},
                      SizeCase{"LastKibibyteSize", 1048575, "1023 KB"}, SizeCase{"OneMebibyte", 1048576, "1.0 MB"},
                      SizeCase{"OneAndAHalfMebibytes", 1572864, "1.5 MB"},
                      SizeCase{"ThreeMillionBytes", 3000000, "2.9 MB"},
                      SizeCase{"HalfOfThreeMillionBytes", 1500000, "1.4 MB"},
                      SizeCase{"TheUploadLimit", 5242880, "5.0 MB"},
                      SizeCase{"ThreeGibibytes", 3LL * 1024 * 1024 * 1024, "3072.0 MB"},
                      SizeCase{"JustOverTwoGibibytes", 2147483648LL, "2048.0 MB"}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(UploadSizeTextCall, TakesAPlainIntAsWell)
{
    const int bytes = 2048;
    // An int must convert to the size type and give the same text: 2048 / 1024 = 2, so "2 KB".
    EXPECT_EQ(UploadHelper::getStringSize(bytes), QStringLiteral("2 KB"));
}

// One row of the failure table: an int code that is cast to UploadError, the text expected back,
// and the retry flag the helper must leave behind.
struct ErrorCase {
    const char* name;
    int code;
    const char* text;
    bool retry;
};

class UploadErrorText : public ::testing::TestWithParam<ErrorCase>
{
};

// The retry flag comes in set to the opposite of what the row expects, so a
// helper that forgets to set or to clear it fails.
TEST_P(UploadErrorText, WordsTheFailureAndSetsTheRetryFlag)
{
    bool retry = !GetParam().retry;
    // The int is cast straight to the enum, so codes with no named value, such as 4 and 42, reach
    // the helper as well.
    const QString text = UploadHelper::getStringError(error_codes::UploadError(GetParam().code), retry);
    EXPECT_EQ(text, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(retry, GetParam().retry);
}

// This text is shared by the refusal row and by codes 4 and 42, which are the only rows that
// expect retry to be set.
const char* const serviceText = "We cannot send this message at the moment. Please try again later.";

// Bundle is worded with the same text as Executable.
INSTANTIATE_TEST_SUITE_P(
    Failures, UploadErrorText,
    ::testing::Values(
        ErrorCase{"Unreadable", error_codes::UPLOAD_FILE_UNREADABLE,
                  "Velmora cannot open the selected file. Please make sure the file is not opened by other "
                  "applications and try again.",
                  false},
        ErrorCase{"NotFound", error_codes::UPLOAD_FILE_NOT_FOUND,
                  "The selected file does not exist anymore. Please choose another file.", false},
        ErrorCase{"OpenFailed", error_codes::UPLOAD_FILE_OPEN_FAILED, "Unknown error when trying to open the file",
                  false},
        ErrorCase{"ServiceRefused", error_codes::UPLOAD_SERVICE_REFUSED, serviceText, true},
        ErrorCase{"CodeFour", 4, serviceText, true},
        ErrorCase{"Size", error_codes::UPLOAD_FILE_SIZE, "Please select a non-empty file that is 5Mb or smaller.",
                  false},
        ErrorCase{"ForbiddenType", error_codes::UPLOAD_FORBIDDEN_TYPE, "You cannot send this kind of files.", false},
        ErrorCase{"Executable", error_codes::UPLOAD_EXECUTABLE, "You cannot send executable files.", false},
        ErrorCase{"Bundle", error_codes::UPLOAD_BUNDLE, "You cannot send executable files.", false},
        ErrorCase{"HiddenFile", error_codes::UPLOAD_HIDDEN_FILE, "You cannot send hidden files.", false},
        ErrorCase{"UnknownCode", 42, serviceText, true}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

} // namespace
