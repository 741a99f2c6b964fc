#include "filestore_manager/filestoremanager.h"

#include <gtest/gtest.h>

namespace {

struct FileTypeCase {
    const char* name;
    const char* suffix;
    const char* type;
};

class FileTypeTest : public ::testing::TestWithParam<FileTypeCase>
{
};

TEST_P(FileTypeTest, SortsTheSuffixIntoItsCategory)
{
    EXPECT_EQ(filestore_manager::FilestoreManager::getFileType(QString::fromUtf8(GetParam().suffix)),
              QString::fromLatin1(GetParam().type));
}

INSTANTIATE_TEST_SUITE_P(
    Suffixes, FileTypeTest,
    ::testing::Values(FileTypeCase{"Midi", "mid", "audio"}, FileTypeCase{"Flac", "flac", "audio"},
                      FileTypeCase{"JpgInUpperCase", "JPG", "image"}, FileTypeCase{"Pdf", "pdf", "image"},
                      FileTypeCase{"Tiff", "Tiff", "image"}, FileTypeCase{"ThreeGpp", "3gpp", "video"},
                      FileTypeCase{"Mpeg4", "mpeg4", "video"}, FileTypeCase{"Unlisted", "docx", "other"},
                      FileTypeCase{"Empty", "", "other"}, FileTypeCase{"PathLike", "../jpg", "other"}),
    [](const ::testing::TestParamInfo<FileTypeCase>& info) { return std::string(info.param.name); });

} // namespace
