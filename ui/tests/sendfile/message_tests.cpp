// The text as the upload dialog hands it to the file store: sent whole up to
// 2000 bytes of UTF-8, cut to at most 2000 bytes at a character boundary up
// to 2100 bytes (a character the cut would split is left out whole, so the
// store never gets broken UTF-8), refused above.
#include "ui/pickers/sendmessageprogresswidget.h"

#include <QStackedWidget>
#include <QStringDecoder>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using desktop_ui::SendMessageProgressWidget;

struct CutCase {
    const char* name;
    int asciiBefore;     // "a" this many times
    const char* across;  // then this character (may be empty)
    int asciiAfter;      // then "b" this many times
    int storedBytes;     // bytes the store gets; -1: refused
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class MessageForStore : public ::testing::TestWithParam<CutCase>
{
protected:
    static QString text(const CutCase& c)
    {
        return QString(c.asciiBefore, QLatin1Char('a')) + QString::fromUtf8(c.across)
               + QString(c.asciiAfter, QLatin1Char('b'));
    }
};

TEST_P(MessageForStore, IsValidUtf8OfAtMost2000Bytes)
{
    const CutCase& c = GetParam();
    const QString message = text(c);
    SendMessageProgressWidget dialog(nullptr);
    const bool passes = dialog.validateMessage(message);
    EXPECT_EQ(passes, c.storedBytes >= 0);
    EXPECT_EQ(dialog.stackedWidget->currentWidget(), passes ? dialog.progressPage : dialog.messagePage);
    if (!passes) {
        EXPECT_EQ(dialog.lblMessage->text(), QStringLiteral("Your message text reached the maximum length."));
        return;
    }
    const QByteArray stored = SendMessageProgressWidget::messageForStore(message).toUtf8();
    EXPECT_EQ(stored.size(), c.storedBytes);
    EXPECT_LE(stored.size(), 2000);
    EXPECT_TRUE(message.toUtf8().startsWith(stored));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(stored);
    EXPECT_FALSE(decoder.hasError());
    EXPECT_FALSE(decoded.contains(QChar::ReplacementCharacter));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, MessageForStore,
    ::testing::Values(CutCase{"Exactly2000", 2000, "", 0, 2000}, CutCase{"Bytes2001", 2001, "", 0, 2000},
                      CutCase{"Bytes2100", 2100, "", 0, 2000}, CutCase{"Bytes2101", 2101, "", 0, -1},
                      // a 3-byte character over bytes 1999 to 2001
                      CutCase{"ThreeByteCharacterAcrossTheCut", 1998, "\xe2\x82\xac", 10, 1998},
                      // a 4-byte character over bytes 1998 to 2001
                      CutCase{"FourByteCharacterAcrossTheCut", 1997, "\xf0\x9f\x98\x80", 10, 1997},
                      // a 2-byte character ending exactly at byte 2000 stays
                      CutCase{"TwoByteCharacterEndingAtTheCut", 1998, "\xc3\xa9", 10, 2000},
                      CutCase{"FourByteCharacterEndingAtTheCut", 1996, "\xf0\x9f\x98\x80", 100, 2000}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(SendMessageProgressForm, StartsOnTheMessagePageWithItsTexts)
{
    SendMessageProgressWidget dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sending File/Message"));
    EXPECT_EQ(dialog.size(), QSize(400, 125));
    EXPECT_EQ(dialog.stackedWidget->currentWidget(), dialog.messagePage);
    EXPECT_EQ(dialog.lblProgress->text(), QStringLiteral("Sending..."));
    EXPECT_TRUE(dialog.canBack());
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

} // namespace
