// The messages model and its row delegate: every role of each kind of
// message, the announcements of additions, changes and renames, keys as the
// identity of a message, and the row heights and pixels the delegate draws.
#include "messagestesting.h"

#include "ui/messages/linux/messagescontainerdelegate.h"
#include "ui/messages/messagescontainertablemodel.h"
#include "testsupport.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

namespace {

using namespace messages_testing;
using desktop_ui::MessagesContainerDelegate;
using Model = desktop_ui::MessagesContainerTableModel;

// The proxy sorts descending on SortKeyRole with dynamic sorting, so tests read the newest row
// first and changed rows re-sort. Both testers run in warning mode, and the handler installed by
// the base SetUp turns their complaints into failures.
class MessagesModel : public MessagesOnTheBus
{
protected:
    void SetUp() override
    {
        MessagesOnTheBus::SetUp();
        // Date texts and sort keys are computed against fixedNow; TearDown restores the real clock
        // with null.
        Model::setClock([] { return fixedNow(); });
        proxy.setSourceModel(&model);
        proxy.setSortRole(Model::SortKeyRole);
        proxy.sort(0, Qt::DescendingOrder);
        proxy.setDynamicSortFilter(true);
    }
    void TearDown() override
    {
        Model::setClock(nullptr);
        MessagesOnTheBus::TearDown();
    }
    QVariant role(int row, int which) { return model.data(model.index(row, 0), which); }

    Model model{nullptr};
    QSortFilterProxyModel proxy;
    // The testers are members, so they are built before SetUp installs the handler; checks on
    // later changes to the model are the ones reported.
    QAbstractItemModelTester modelTester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};
    QAbstractItemModelTester proxyTester{&proxy, QAbstractItemModelTester::FailureReportingMode::Warning};
};

// One message and the expected text of each string role for it.
struct RoleCase {
    const char* label;
    Message message;
    QString search;
    QString fromOrTo;
    QString description;
    QString attachment;
    QString icon;
};

// Starts from Message's defaults (received from ann, unread) and sets only tags, description, name
// and duration.
Message received(const QString& tags, const QString& description, const QString& name, int duration = 0)
{
    Message m;
    m.tags = tags;
    m.description = description;
    m.name = name;
    m.duration = duration;
    return m;
}

// The name is a full path; the expected attachment "p.png" shows that the model keeps only the
// file name.
Message sent(const QString& recipients)
{
    Message m;
    m.received = false;
    m.tags = QStringLiteral("image");
    m.description = QStringLiteral("x");
    m.name = QStringLiteral("/home/alice/p.png");
    m.recipients = recipients;
    return m;
}

const QString PHOTO = QStringLiteral(":/messages/filetypes/attachment-photo.png");
const QString UNKNOWN = QStringLiteral(":/messages/filetypes/attachment-unknown.png");
const QString VOICE = QStringLiteral(":/messages/filetypes/attachment-voice.png");

class Roles : public MessagesModel, public ::testing::WithParamInterface<RoleCase>
{
};

// Besides the per-case strings, ReadRole is a bool, and both DisplayRole and the first role past
// FileKeyRole are invalid.
TEST_P(Roles, EachRoleOfTheMessage)
{
    const RoleCase& c = GetParam();
    model.addItem(makeFile(c.message));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(role(0, Model::SearchStringRole).toString(), c.search);
    EXPECT_EQ(role(0, Model::FromOrToRole).toString(), c.fromOrTo);
    EXPECT_EQ(role(0, Model::DescriptionRole).toString(), c.description);
    EXPECT_EQ(role(0, Model::AttachmentNameRole).toString(), c.attachment);
    EXPECT_EQ(role(0, Model::FileTypeImageRole).toString(), c.icon);
    EXPECT_EQ(role(0, Model::ReadRole).typeId(), QMetaType::Bool);
    EXPECT_FALSE(role(0, Qt::DisplayRole).isValid());
    EXPECT_FALSE(role(0, Model::FileKeyRole + 1).isValid());
}

// The search string is "[R|" or "[S|" for received or sent, a letter for the tag (P image, O
// message or other, C voice, V video), "]", then the raw description, the file name and the
// contact name. For example, Picture gives "[R|P]Holidaybeach.jpgAnn". A voice message shows
// "Voice Message (m:ss)": 59 gives 0:59, 60 gives 1:00 and 3599 gives 59:59. A blank description
// shows as empty, text messages show no attachment, and two recipients show as "Ann (and 1
// others)".
INSTANTIATE_TEST_SUITE_P(
    Messages, Roles,
    ::testing::Values(
        RoleCase{"Picture", received("image", "Holiday", "beach.jpg"), "[R|P]Holidaybeach.jpgAnn", "Ann", "Holiday",
                 "beach.jpg", PHOTO},
        RoleCase{"TextOnly", received("message", "O", "message.txt"), "[R|O]Omessage.txtAnn", "Ann", "O", "",
                 UNKNOWN},
        RoleCase{"Voice59", received("voicemessage", "", "v.amr", 59), "[R|C]v.amrAnn", "Ann",
                 "Voice Message (0:59)", "", VOICE},
        RoleCase{"Voice60", received("voicemessage", "", "v.amr", 60), "[R|C]v.amrAnn", "Ann",
                 "Voice Message (1:00)", "", VOICE},
        RoleCase{"Voice3599", received("voicemessage", " ", "v.amr", 3599), "[R|C] v.amrAnn", "Ann",
                 "Voice Message (59:59)", "", VOICE},
        RoleCase{"BlanksOnly", received("other", "   ", "a.bin"), "[R|O]   a.binAnn", "Ann", "", "a.bin", UNKNOWN},
        RoleCase{"OutsideRoster",
                 [] {
                     Message m = received("video", "v", "c.mp4");
                     // A sender outside the roster whose local part holds a percent sign is shown
                     // with the percent turned into an at sign and the service domain dropped.
                     m.sender = QStringLiteral("zed%aim.example@velmora.test");
                     return m;
                 }(),
                 "[R|V]vc.mp4zed@aim.example", "zed@aim.example", "v", "c.mp4",
                 ":/messages/filetypes/attachment-video.png"},
        RoleCase{"SentToNobody", sent(""), "[S|P]xp.png", "", "x", "p.png", PHOTO},
        RoleCase{"SentToOne", sent("ann@velmora.test"), "[S|P]xp.pngAnn", "Ann", "x", "p.png", PHOTO},
        RoleCase{"SentToTwo", sent("ann@velmora.test;bob@velmora.test"), "[S|P]xp.pngAnn (and 1 others)",
                 "Ann (and 1 others)", "x", "p.png", PHOTO},
        RoleCase{"SentToThree", sent("ann@velmora.test;bob@velmora.test;zed@velmora.test"),
                 "[S|P]xp.pngAnn (and 2 others)", "Ann (and 2 others)", "x", "p.png", PHOTO}),
    [](const ::testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.label); });

// A time on the clock's own day shows as hours and minutes, an earlier day of the same year as
// month and day, and a day of an earlier year in a form that holds the day number but not "month
// day".
TEST_F(MessagesModel, DatesAgainstAFixedClock)
{
    Message today;
    today.when = QDateTime(QDate(2026, 6, 15), QTime(9, 5), Qt::UTC);
    Message thisYear = today;
    thisYear.name = QStringLiteral("b");
    thisYear.when = QDateTime(QDate(2026, 2, 3), QTime(9, 5), Qt::UTC);
    Message lastYear = today;
    lastYear.name = QStringLiteral("c");
    lastYear.when = QDateTime(QDate(2025, 12, 31), QTime(9, 5), Qt::UTC);
    model.addItems({makeFile(today), makeFile(thisYear), makeFile(lastYear)});
    EXPECT_EQ(role(0, Model::DateTextRole).toString(), QStringLiteral("09:05"));
    EXPECT_EQ(role(1, Model::DateTextRole).toString(), QStringLiteral("Feb 03"));
    EXPECT_TRUE(role(2, Model::DateTextRole).toString().contains(QStringLiteral("31")));
    EXPECT_FALSE(role(2, Model::DateTextRole).toString().contains(QStringLiteral("Dec 31")));
    // The sort key writes the time as seventeen digits, from year down to milliseconds, so
    // comparing strings orders rows by time.
    EXPECT_EQ(role(0, Model::SortKeyRole).toString(), QStringLiteral("20260615090500000"));
    // Newest first through the proxy.
    EXPECT_EQ(proxy.index(0, 0).data(Model::SortKeyRole).toString(), QStringLiteral("20260615090500000"));
    EXPECT_EQ(proxy.index(2, 0).data(Model::SortKeyRole).toString(), QStringLiteral("20251231090500000"));
}

// Adding a file whose key is already listed, or a null file, changes nothing and announces no
// insert; the same holds inside addItems.
TEST_F(MessagesModel, AKeyIsListedOnce)
{
    Message m;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.addItem(makeFile(m));
    model.addItem(makeFile(m));
    model.addItem(nullptr);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(inserted.count(), 1);
    Message other = m;
    other.name = QStringLiteral("other.bin");
    model.addItems({makeFile(m), makeFile(other), nullptr, makeFile(other)});
    EXPECT_EQ(model.rowCount(), 2);
    // itemAt returns null for rows outside 0..rowCount()-1.
    EXPECT_EQ(model.itemAt(-1), nullptr);
    EXPECT_EQ(model.itemAt(2), nullptr);
}

// Two messages with the same name and sender but different descriptions and dates are told apart
// by key; "second" sits in model row 1 because rows keep insertion order and only the proxy sorts.
TEST_F(MessagesModel, UpdatesAndRemovalsFindTheirRowByKey)
{
    // bob sent two text messages that share the stored name "message.txt".
    Message first = received("message", "first", "message.txt");
    first.sender = QStringLiteral("bob@velmora.test");
    Message second = first;
    second.description = QStringLiteral("second");
    second.when = first.when.addDays(-1);
    model.addItems({makeFile(first), makeFile(second)});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    Message secondRead = second;
    secondRead.read = true;
    // The update is a fresh file object built from the same fields, so the row is found by key and
    // not by object identity.
    model.updateItem(makeFile(secondRead));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_FALSE(role(0, Model::ReadRole).toBool());
    EXPECT_TRUE(role(1, Model::ReadRole).toBool());

    model.removeItem(makeFile(second));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(role(0, Model::DescriptionRole).toString(), QStringLiteral("first"));
    Message stranger = first;
    stranger.size = 7;
    // A file that differs from the listed one only in size matches no row, so both the removal and
    // the update leave the row alone.
    model.removeItem(makeFile(stranger));
    model.updateItem(makeFile(stranger));
    EXPECT_EQ(model.rowCount(), 1);
}

// Renaming ann, given here as a JID with a resource, announces each key once, in row order: the
// messages ann sent and the sent message that lists her as a later recipient. Bob's message is not
// announced.
TEST_F(MessagesModel, ARenameAnnouncesEachKeyOnce)
{
    Message one = received("image", "a", "one.jpg");
    Message two = received("image", "b", "two.jpg");
    Message bobs = received("image", "c", "three.jpg");
    bobs.sender = QStringLiteral("bob@velmora.test");
    Message sentToAnn = sent("bob@velmora.test;ann@velmora.test");
    model.addItems({makeFile(one), makeFile(two), makeFile(bobs), makeFile(sentToAnn)});
    QSignalSpy updates(&model, &Model::notifyUpdateData);
    model.onUpdateContactData(std::make_shared<object_library::JabberId>(QStringLiteral("ann@velmora.test/x")));
    QStringList keys;
    for (const auto& call : updates)
        keys << call.at(0).toString();
    EXPECT_EQ(keys, (QStringList{Model::keyOf(makeFile(one)), Model::keyOf(makeFile(two)),
                                 Model::keyOf(makeFile(sentToAnn))}));
}

// ------------------------------------------------------------ delegate

class Drawing : public MessagesModel
{
protected:
    // A loaded DejaVu Sans font makes row heights and pixel positions repeatable; the view is 300
    // pixels wide.
    void SetUp() override
    {
        MessagesModel::SetUp();
        QApplication::setFont(QFont(ui_test::loadedFamily(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))));
        view.setModel(&proxy);
        delegate = new MessagesContainerDelegate(&view, view.selectionModel());
        view.setItemDelegate(delegate);
        view.resize(300, 400);
    }
    // The style option is taken from the view, so the hint's width follows the view's width.
    QSize sizeOf(int row)
    {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        return delegate->sizeHint(option, proxy.index(row, 0));
    }
    QListView view;
    MessagesContainerDelegate* delegate = nullptr;
};

// A row with neither a description nor an attachment is 33 pixels high; each of the two adds 18,
// giving 51 for one and 69 for both.
TEST_F(Drawing, RowHeights)
{
    Message bare = received("message", "", "message.txt");
    Message described = received("message", "Hello", "m2.txt");
    Message attached = received("image", "", "beach.jpg");
    Message both = received("image", "Holiday", "b2.jpg");
    // Distinct times fix the proxy order: "both" is newest and sits at row 0, "bare" is oldest and
    // sits at row 3.
    bare.when = fixedNow().addSecs(-4);
    described.when = fixedNow().addSecs(-3);
    attached.when = fixedNow().addSecs(-2);
    both.when = fixedNow().addSecs(-1);
    model.addItems({makeFile(bare), makeFile(described), makeFile(attached), makeFile(both)});
    EXPECT_EQ(sizeOf(3), QSize(300, 33));
    EXPECT_EQ(sizeOf(2), QSize(300, 51));
    EXPECT_EQ(sizeOf(1), QSize(300, 51));
    EXPECT_EQ(sizeOf(0), QSize(300, 69));
}

TEST_F(Drawing, UnreadMarkAndSelectionPixels)
{
    Message unread = received("image", "Holiday", "beach.jpg");
    model.addItem(makeFile(unread));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect row = view.visualRect(proxy.index(0, 0));
    QImage plain = view.viewport()->grab().toImage();
    // The unread dot sits in x L+7..L+15, y T+13..T+21.
    const QColor dot = plain.pixelColor(row.left() + 11, row.top() + 17);
    EXPECT_NE(dot, plain.pixelColor(row.left() + 3, row.top() + 17));

    view.selectionModel()->select(proxy.index(0, 0), QItemSelectionModel::ClearAndSelect);
    view.activateWindow();
    QImage selected = view.viewport()->grab().toImage();
    const QColor top = selected.pixelColor(row.left() + 100, row.top() + 2);
    const QColor bottom = selected.pixelColor(row.left() + 100, row.bottom() - 1);
    // A selected row is painted bluish at the top and has less red at the bottom, which means it
    // darkens downward.
    EXPECT_GT(top.blue(), 150);
    EXPECT_LT(bottom.red(), top.red()) << "a gradient from light to dark blue";

    Message read = unread;
    read.read = true;
    model.updateItem(makeFile(read));
    view.selectionModel()->clearSelection();
    QImage after = view.viewport()->grab().toImage();
    // Once the message is read, the dot's position matches the background beside it.
    EXPECT_EQ(after.pixelColor(row.left() + 11, row.top() + 17), after.pixelColor(row.left() + 3, row.top() + 17));
}

TEST_F(Drawing, ARenamedRowShowsTheNewName)
{
    Message bobs = received("image", "a", "one.jpg");
    bobs.sender = QStringLiteral("bob@velmora.test");
    model.addItem(makeFile(bobs));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Connected here by the test itself, so the model's rename announcement reaches the delegate's
    // updateData.
    QObject::connect(&model, &Model::notifyUpdateData, delegate, &MessagesContainerDelegate::updateData);
    const QString key = Model::keyOf(makeFile(bobs));
    ASSERT_TRUE(delegate->hasEntry(key));
    EXPECT_TRUE(role(0, Model::SearchStringRole).toString().endsWith(QStringLiteral("Bob")));
    QSignalSpy updates(&model, &Model::notifyUpdateData);
    // A roster push over the bus renames bob to Robert; the model's contact names and the
    // announcement follow asynchronously, hence the waits.
    push(QStringLiteral("<item jid='bob@velmora.test' name='Robert' subscription='both'/>"));
    test_support::waitUntil([&] { return role(0, Model::FromOrToRole).toString() == QStringLiteral("Robert"); });
    ASSERT_EQ(role(0, Model::FromOrToRole).toString(), QStringLiteral("Robert"));
    test_support::waitUntil([&] { return updates.count() == 1; });
    ASSERT_EQ(updates.count(), 1);
    // The announcement drops the delegate's cached entry for that key.
    EXPECT_FALSE(delegate->hasEntry(key));
    EXPECT_TRUE(role(0, Model::SearchStringRole).toString().endsWith(QStringLiteral("Robert")));
    // Painting the row with its entry dropped fills the entry again and
    // draws the new name rather than a blank row.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    // 69 pixels is the height of a row with both a description and an attachment.
    option.rect = QRect(0, 0, view.width(), 69);
    QImage row(option.rect.size(), QImage::Format_ARGB32);
    row.fill(Qt::white);
    {
        QPainter painter(&row);
        delegate->paint(&painter, option, proxy.index(0, 0));
    }
    EXPECT_TRUE(delegate->hasEntry(key));
    int dark = 0;
    // Counts dark pixels in the band where the sender's name is drawn; a blank row would leave
    // almost none.
    for (int x = 21; x < 80; ++x)
        for (int y = 8; y < 28; ++y)
            dark += qGray(row.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 10) << "the sender's name is drawn";
    // The refilled entry gives the same three-line height as before the rename.
    EXPECT_EQ(delegate->sizeHint(option, proxy.index(0, 0)).height(), 69);
}

} // namespace
