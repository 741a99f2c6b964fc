// The hostile table in the real page: every row as a message body (new
// bubble, row of a bubble, system line), a nickname, a file name, a file key,
// a local path and a delivery id, with the page's content policy and again
// without it (a test shell of the same page with no policy), where the
// escaping must hold alone. Nothing may run, load or navigate; every text
// reads back as it was given.
#include "hostiletable.h"
#include "transcripttesting.h"

#include "ui/chat/transcriptpage.h"

#include <QRegularExpression>

#include <tuple>

using namespace transcript_test;

namespace {

// Second test parameter: Off makes SetUp load the test shell of the same page with no content
// policy, so the escaping alone must keep every row inert.
enum class Policy { Enforced, Off };

// Lets googletest print the policy in test names and failure messages as words instead of raw
// bytes.
void PrintTo(Policy policy, std::ostream* os)
{
    *os << (policy == Policy::Enforced ? "with the content policy" : "without the content policy");
}

QString attributeScheme(const QString& value)
{
    // Takes the text before the first colon as the scheme: "qrc:/mdn/message-received.png" gives
    // "qrc".
    const int colon = int(value.indexOf(QLatin1Char(':')));
    // An address with no colon, or one that starts with a colon, gives an empty scheme, which
    // neither allow-list holds, so such an address fails the scheme checks below.
    return colon > 0 ? value.left(colon) : QString();
}

class HostileInput : public ::testing::TestWithParam<std::tuple<HostileRow, Policy>>
{
protected:
    // The stub must be listening first, because every row's %PORT% is filled from its port.
    void SetUp() override
    {
        ASSERT_TRUE(stub.isListening());
        // The shell address is set before the view is made; TearDown sets it back to an empty QUrl
        // so the override does not reach later tests.
        if (std::get<1>(GetParam()) == Policy::Off)
            ChatBrowserWebView::setShellAddressForTesting(QUrl(QStringLiteral("qrc:/transcript-tests/transcript-nocsp.html")));
        view = std::make_unique<ChatBrowserWebView>();
        view->resize(480, 640);
        view->show();
        ASSERT_TRUE(waitReady(*view));
        // The spy is attached only after the page is ready, so every refused navigation it records
        // must come from the inserted content, and the test expects none.
        refused = std::make_unique<QSignalSpy>(qobject_cast<desktop_ui::TranscriptPage*>(view->page()),
                                               &desktop_ui::TranscriptPage::navigationRefused);
    }
    void TearDown() override
    {
        // The spy is released before the view whose page it watches.
        refused.reset();
        view.reset();
        ChatBrowserWebView::setShellAddressForTesting(QUrl());
    }

    QString input() const { return std::get<0>(GetParam()).text(stub.port()); }
    // Equals input() except for rows that give shownWhenMarkedUp, such as JoinedOpeners, whose
    // typed tag openers are taken out when marked up.
    QString shown() const { return std::get<0>(GetParam()).shown(stub.port()); }

    // Any connection to this stub means a row made the page fetch something; the test expects zero
    // visits.
    LoopbackStub stub;
    // Catches any address the page hands to the desktop during the test; none are expected.
    UrlSink sink;
    Controllers controllers;
    std::unique_ptr<ChatBrowserWebView> view;
    std::unique_ptr<QSignalSpy> refused;
};

// The hostile row goes in as a bubble body with no delivery id, a body with itself as delivery id,
// a child row with id hostile+"2", a group nickname, a system line, a file-store name and key, and
// a local file name and path.
TEST_P(HostileInput, StaysText)
{
    const QString hostile = input();
    // Rows are chosen so that no emoticon hides any of their text.
    ASSERT_EQ(styling()->countEmoticons(hostile), 0);
    const auto someone = member(QStringLiteral("room@conference.velmora.test/Eve"), hostile);
    const QString sentFile = QStringLiteral("You have sent the file ");

    view->insertTopLevelElementAtTheBottom(styling()->getSytledChatMessage(
        hostile, QDateTime::currentDateTime(), controllers.partner, true, true, controllers.oneToOne, QString()));
    view->insertTopLevelElementAtTheBottom(styling()->getSytledChatMessage(
        hostile, QDateTime::currentDateTime(), controllers.partner, false, true, controllers.oneToOne, hostile));
    view->insertChildMessageAtTheBottom(styling()->getSytledChatMessage(
        hostile, QDateTime::currentDateTime(), controllers.partner, false, false, controllers.oneToOne,
        hostile + QStringLiteral("2")));
    // State 3 is expected to show the retry link for the first id and state 2 the received mark
    // for the second; both are checked below.
    view->updateNotificationState(hostile, 3);
    view->updateNotificationState(hostile + QStringLiteral("2"), 2);
    // Here the hostile text is only the sender's nickname; the body "x" has no hostile content.
    view->insertTopLevelElementAtTheBottom(styling()->getSytledChatMessage(
        QStringLiteral("x"), QDateTime::currentDateTime(), someone, true, true, controllers.group, QString()));
    view->insertTopLevelElementAtTheBottom(styling()->getStyledSystemMessage(hostile, QDateTime::currentDateTime(), false));
    view->insertTopLevelElementAtTheBottom(styling()->getStyledFileMessage(
        {TranscriptPart::text(sentFile), TranscriptPart::fileStoreLink(hostile, hostile)}, QDateTime::currentDateTime(),
        false, hostile + QStringLiteral("f")));
    view->insertTopLevelElementAtTheBottom(styling()->getStyledFileMessage(
        {TranscriptPart::text(sentFile), TranscriptPart::localFileLink(QStringLiteral("/tmp/") + hostile, hostile)},
        QDateTime::currentDateTime(), false, QString()));
    view->updateFileNotificationState(hostile + QStringLiteral("f"), 2);
    // All inserts must have settled before the page is read back.
    ASSERT_TRUE(settle(*view));

    // Every text reads back as it was given.
    QStringList texts;
    for (const QVariant& found : elements(*view, QStringLiteral(".text")))
        texts << textOf(found);
    // In insertion order: the three hostile bodies, then the "x" of the group message.
    EXPECT_EQ(texts, (QStringList{shown(), shown(), shown(), QStringLiteral("x")}));
    EXPECT_EQ(textOf(element(*view, QStringLiteral(".usersays"))), shown() + QStringLiteral(" says:"));
    QStringList lines;
    for (const QVariant& found : elements(*view, QStringLiteral(".systemtext")))
        lines << textOf(found);
    // The two file lines read back the raw hostile text, not shown(), because the file name is a
    // link's text, not a marked-up body.
    EXPECT_EQ(lines, (QStringList{shown(), sentFile + hostile, sentFile + hostile}));

    // Ids and addresses carry the values as they are.
    QStringList blocks;
    for (const QVariant& found : elements(*view, QStringLiteral(".delivery")))
        blocks << found.toMap().value(QStringLiteral("id")).toString();
    // Each delivery block's id is its delivery id with "div" appended.
    EXPECT_EQ(blocks, (QStringList{hostile + QStringLiteral("div"), hostile + QStringLiteral("2div")}));
    const QVariantList retries = elements(*view, QStringLiteral(".delivery a"));
    ASSERT_EQ(retries.size(), 2);
    EXPECT_EQ(attributeOf(retries.at(0), QStringLiteral("href")), QStringLiteral("history:") + hostile);
    EXPECT_EQ(retries.at(0).toMap().value(QStringLiteral("display")).toString(), QStringLiteral("block"));
    const QVariantList marks = elements(*view, QStringLiteral(".delivery img"));
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(attributeOf(marks.at(1), QStringLiteral("src")), QStringLiteral("qrc:/mdn/message-received.png"));
    // The last two children of the body are the two file messages, so this finds exactly their
    // links.
    const QVariantList fileLinks = elements(*view, QStringLiteral("body > div:nth-last-child(-n+2) .systemtext a"));
    ASSERT_EQ(fileLinks.size(), 2);
    // The file-store key must appear percent-encoded, while the local path must survive a round
    // trip through the file URL.
    EXPECT_EQ(attributeOf(fileLinks.at(0), QStringLiteral("href")),
              QStringLiteral("filestore:") + QString::fromLatin1(QUrl::toPercentEncoding(hostile)));
    EXPECT_EQ(QUrl(attributeOf(fileLinks.at(1), QStringLiteral("href"))).toLocalFile(), QStringLiteral("/tmp/") + hostile);
    const QVariantMap fileIcon = element(*view, QStringLiteral(".system span > img"));
    EXPECT_EQ(fileIcon.value(QStringLiteral("id")).toString(), hostile + QStringLiteral("fimg"));
    EXPECT_EQ(attributeOf(fileIcon, QStringLiteral("src")), QStringLiteral("qrc:/mdn/message-received.png"));

    // Nothing became markup; every address is of a scheme the page allows.
    EXPECT_TRUE(elements(*view, QStringLiteral("canary, script, svg, iframe, object, embed, style, link:not([rel=stylesheet]), "
                                              "[onerror], [onload], [onclick], [onmouseover]"))
                    .isEmpty());
    const QStringList pictureSchemes{QStringLiteral("qrc"), QStringLiteral("avatar")};
    const QStringList linkSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("history"),
                                  QStringLiteral("filestore"), QStringLiteral("file")};
    for (const QVariant& found : elements(*view, QStringLiteral("body [src]")))
        EXPECT_TRUE(pictureSchemes.contains(attributeScheme(attributeOf(found, QStringLiteral("src")))))
            << attributeOf(found, QStringLiteral("src")).toStdString();
    for (const QVariant& found : elements(*view, QStringLiteral("body [href]")))
        EXPECT_TRUE(linkSchemes.contains(attributeScheme(attributeOf(found, QStringLiteral("href")))))
            << attributeOf(found, QStringLiteral("href")).toStdString();

    // Every picture has settled before the absences below are read.
    EXPECT_TRUE(test_support::waitUntil([&] {
        for (const QVariant& found : elements(*view, QStringLiteral("img"))) {
            if (!found.toMap().value(QStringLiteral("complete")).toBool())
                return false;
        }
        return true;
    }));
    const QVariantMap document = inspect(*view, QStringLiteral("body"));
    // Several rows try to set the title to 'owned'; it must stay empty.
    EXPECT_EQ(document.value(QStringLiteral("title")).toString(), QString());
    EXPECT_EQ(document.value(QStringLiteral("url")).toUrl(), ChatBrowserWebView::shellAddress());
    // Zero policy violations is also expected in the run without the policy.
    EXPECT_EQ(document.value(QStringLiteral("violations")).toInt(), 0);
    EXPECT_EQ(stub.visits, 0);
    EXPECT_TRUE(sink.opened.isEmpty());
    EXPECT_EQ(refused->size(), 0);
    EXPECT_EQ(view->pageErrorCount(), 0);
}

// Every row runs once with the policy and once without; names join row and policy, e.g.
// "ScriptElementWithPolicy".
INSTANTIATE_TEST_SUITE_P(Table, HostileInput,
                         ::testing::Combine(::testing::ValuesIn(hostileRows()),
                                            ::testing::Values(Policy::Enforced, Policy::Off)),
                         [](const ::testing::TestParamInfo<std::tuple<HostileRow, Policy>>& info) {
                             return std::string(std::get<0>(info.param).name)
                                    + (std::get<1>(info.param) == Policy::Enforced ? "WithPolicy" : "WithoutPolicy");
                         });

} // namespace
