// This program links the resource library and nothing else of the client,
// and never calls into it: both trees must still be registered when main
// runs, as they are for the application.
#include <gtest/gtest.h>

#include <QFile>
#include <QFont>

namespace {

class ResourceLinkTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ResourceLinkTest, PathOpensWithoutAnyCallIntoTheLibrary)
{
    QFile file(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam();
    EXPECT_GT(file.size(), 0);
}

// One path of each tree.
INSTANTIATE_TEST_SUITE_P(BothTrees, ResourceLinkTest,
                         ::testing::Values(":/styles/velmora.qss", ":/call/countrycodes/countrylist.xml",
                                           ":/avatars/default-avatar.png", ":/buttons/bottombar-messages.png"));

// The style sheet's families are mapped to the one font before main too.
TEST(ResourceLink, StyleSheetFamiliesAreMappedBeforeMain)
{
    for (const char* family : {"Lucida Grande", "Helvetica"})
        EXPECT_EQ(QFont::substitute(QLatin1String(family)).compare(QLatin1String("DejaVu Sans"), Qt::CaseInsensitive), 0)
            << family;
}

} // namespace
