// The messages pane offscreen: categories and search over every kind of
// message, the keyboard, the deletion confirmation and its failures, the
// store's announcements, the end of the session, and the preview windows
// it opens (one per message key).
#include "messagestesting.h"

#include "session_manager/sessionmanager.h"
#include "ui/messages/linux/messagescontainerdelegate.h"
#include "ui/messages/linux/messagescontainerwidgetcontroller.h"
#include "ui/messages/messagepreviewwidget.h"
#include "ui/messages/messagepreviewwidgetmanager.h"
#include "ui/messages/messagescontainertablemodel.h"
#include "ui/messages/messagescontainerwidget.h"
#include "ui/messages/messageslistcontextmenu.h"
#include "ui/toolkit/searchfieldwrapper.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

using namespace messages_testing;
using desktop_ui::MessagePreviewWidgetManager;
using desktop_ui::MessagesContainerWidgetController;
using Model = desktop_ui::MessagesContainerTableModel;

// Builds one test message that is dated relative to the fixed clock. A received message keeps its
// bare file name. A sent one gets a home-directory path in front of its name and a fixed
// recipient, and received ones leave recipients unset.
Message kind(bool received, const QString& tags, const QString& name, const QString& description, int minutesAgo)
{
    Message m;
    m.received = received;
    m.tags = tags;
    m.name = received ? name : QStringLiteral("/home/alice/") + name;
    m.description = description;
    // minutesAgo 3 puts the message 180 seconds before fixedNow(); 0 gives exactly fixedNow().
    m.when = fixedNow().addSecs(-60 * minutesAgo);
    if (!received)
        m.recipients = QStringLiteral("ann@velmora.test");
    return m;
}

// A received text message whose description looks like a sent one's
// search string and like hostile expressions.
Message trap()
{
    // Received text message, 8 minutes old, with size 1001. Its description contains '[', ']',
    // '|', '(', '+' and '$', so the search tests can check that typed text is not read as a
    // pattern.
    Message m = kind(true, "message", "message.txt", "[S|O] (a+)+$", 8);
    m.size = 1001;
    return m;
}

// One received message of each kind and one sent message.
const QList<Message>& everyKind()
{
    // Built once, so the returned reference stays valid for every test. Seven of the eight
    // messages are received: six kinds plus the trap. The sent image is what Sent Items shows, and
    // the Inbox rows and Ctrl+A counts depend on this split.
    static const QList<Message> messages{
        kind(true, "image", "beach.jpg", "Holiday", 1),      kind(true, "video", "clip.mp4", "Clip", 2),
        kind(true, "audio", "song.mp3", "Song", 3),          kind(true, "voicemessage", "v.amr", "", 4),
        kind(true, "message", "message.txt", "Hello", 5),    kind(true, "other", "notes.zip", "Notes", 6),
        kind(false, "image", "sent.png", "Sent photo", 7),   trap(),
    };
    return messages;
}

// Fixture with a real container widget and its controller on top of the bus fixture. Each model is
// watched by a QAbstractItemModelTester while the test runs.
class Pane : public MessagesOnTheBus
{
protected:
    void SetUp() override
    {
        MessagesOnTheBus::SetUp();
        // A fixed clock keeps relative dates stable; TearDown clears it only after the view is
        // gone.
        Model::setClock([] { return fixedNow(); });
        view = new desktop_ui::MessagesContainerWidget(nullptr);
        // A fixed size keeps layout-dependent checks, such as row rectangles and the screenshots,
        // repeatable.
        view->resize(338, 428);
        controller = new MessagesContainerWidgetController(view);
        // In Warning mode a broken model contract is reported through qWarning instead of aborting
        // the run.
        modelTester = std::make_unique<QAbstractItemModelTester>(
            controller->sourceModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
        proxyTester = std::make_unique<QAbstractItemModelTester>(
            controller->proxyModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        // Ending the session first runs the same clean-up the session tests check: rows emptied
        // and previews and boxes closed. Flushing DeferredDelete then destroys the windows
        // scheduled with deleteLater before the view goes.
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The testers are dropped before the view is deleted, so none is left observing a model
        // during tear-down.
        proxyTester.reset();
        modelTester.reset();
        delete view;
        Model::setClock(nullptr);
        MessagesOnTheBus::TearDown();
    }
    // Each message becomes a file under the downloads folder, and all are added in one batch.
    // onRowCountModified is called afterwards because the page checks (list versus no-messages
    // sentence) rely on it.
    void fill(const QList<Message>& messages)
    {
        QList<FilePtr> files;
        for (const Message& m : messages)
            files << makeFile(m, downloads.path());
        controller->sourceModel()->addItems(files);
        controller->onRowCountModified();
    }
    // Triggers the filter menu action whose text equals entry exactly. An unknown entry records a
    // non-fatal failure and leaves the category unchanged.
    void choose(const QString& entry)
    {
        for (QAction* action : view->btnSelectFilter->menu()->actions()) {
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no category " << entry.toStdString();
    }
    // Returns the proxy's rows in display order as their search strings, with everything up to the
    // first ']' dropped. For the trap, only the leading bracketed tag goes, so the description
    // keeps its own "[S|O]".
    QStringList listed() const
    {
        QStringList names;
        auto* proxy = controller->proxyModel();
        for (int row = 0; row < proxy->rowCount(); ++row)
            names << proxy->index(row, 0).data(Model::SearchStringRole).toString().section(QLatin1Char(']'), 1);
        return names;
    }
    // The ASSERT only leaves this helper on failure; the calling test carries on.
    void showPane()
    {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    // Sets the row as current and as the only selected row, since Return and Delete act on these.
    void selectRow(int row)
    {
        view->tableMessages->setCurrentIndex(controller->proxyModel()->index(row, 0));
        view->tableMessages->selectionModel()->select(controller->proxyModel()->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect);
    }
    // Modal boxes block the code that opens them, so tests poll this from timers. It returns the
    // first visible QMessageBox among the top-level widgets, or nullptr.
    QMessageBox* openBox()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    desktop_ui::MessagesContainerWidget* view = nullptr;
    MessagesContainerWidgetController* controller = nullptr;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
};

// ------------------------------------------------------------ categories

struct CategoryCase {
    // entry is the menu action text; title is the expected button text; listed is the expected
    // proxy rows in order. sentence is compared only when listed is empty.
    const char* entry;
    const char* title;
    QStringList listed;
    const char* sentence;
};

class Categories : public Pane, public ::testing::WithParamInterface<CategoryCase>
{
};

TEST_P(Categories, EachKindUnderItsCategories)
{
    const CategoryCase& c = GetParam();
    fill(everyKind());
    choose(QString::fromLatin1(c.entry));
    EXPECT_EQ(view->btnSelectFilter->text(), QString::fromLatin1(c.title));
    EXPECT_EQ(listed(), c.listed);
    // An empty category swaps the stack to the no-messages page and its sentence; otherwise the
    // list page stays current.
    if (c.listed.isEmpty()) {
        EXPECT_EQ(view->stkMessages->currentWidget(), view->pageNoMessages);
        EXPECT_EQ(view->lblNoMessagesText->text(), QString::fromLatin1(c.sentence));
    } else {
        EXPECT_EQ(view->stkMessages->currentWidget(), view->pageMessages);
    }
}

// Inbox lists the seven received messages and leaves out the sent one. The voice message has no
// description, so its row starts with its file name.
INSTANTIATE_TEST_SUITE_P(
    Pane, Categories,
    ::testing::Values(
        CategoryCase{"Inbox", "INBOX",
                     {"Holidaybeach.jpgAnn", "Clipclip.mp4Ann", "Songsong.mp3Ann", "v.amrAnn", "Hellomessage.txtAnn",
                      "Notesnotes.zipAnn", "[S|O] (a+)+$message.txtAnn"},
                     ""},
        CategoryCase{"Photos", "INBOX - Photos", {"Holidaybeach.jpgAnn"}, ""},
        CategoryCase{"Videos", "INBOX - Videos", {"Clipclip.mp4Ann"}, ""},
        CategoryCase{"Sound", "INBOX - Sound", {"Songsong.mp3Ann"}, ""},
        CategoryCase{"Voice Messages", "INBOX - Voice Messages", {"v.amrAnn"}, ""},
        CategoryCase{"Sent Items", "SENT ITEMS", {"Sent photosent.pngAnn"}, ""}),
    [](const ::testing::TestParamInfo<CategoryCase>& info) {
        // Parameter names may not contain spaces, so "Voice Messages" becomes "VoiceMessages" and
        // "Sent Items" becomes "SentItems".
        std::string name = info.param.entry;
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    });

// With only a photo present, Videos is empty and shows the video sentence, while Sent Items shows
// its own wording.
TEST_F(Pane, AnEmptyCategoryShowsItsSentence)
{
    fill({kind(true, "image", "beach.jpg", "Holiday", 1)});
    choose(QStringLiteral("Videos"));
    EXPECT_EQ(view->stkMessages->currentWidget(), view->pageNoMessages);
    EXPECT_EQ(view->lblNoMessagesText->text(), QStringLiteral("There are no messages with video attachments"));
    choose(QStringLiteral("Sent Items"));
    EXPECT_EQ(view->lblNoMessagesText->text(), QStringLiteral("There are no items to display"));
}

// ------------------------------------------------------------ search

struct SearchCase {
    // category is chosen before typing; listed is the expected rows after the search.
    const char* category;
    const char* typed;
    QStringList listed;
};

class Search : public Pane, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(Search, TypedTextIsMatchedAsItStands)
{
    const SearchCase& c = GetParam();
    fill(everyKind());
    choose(QString::fromLatin1(c.category));
    view->searchField->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(listed(), c.listed);
}

// "[S|O]" and "(" match the trap literally, and an unbalanced parenthesis still works. In Photos,
// "clip" finds the video, so typing reaches past the kind filter. Sent Items still finds nothing
// for "holiday", and matching ignores case ("PHOTO").
INSTANTIATE_TEST_SUITE_P(
    Pane, Search,
    ::testing::Values(SearchCase{"Sent Items", "[S|O]", {}},
                      SearchCase{"Inbox", "[S|O]", {"[S|O] (a+)+$message.txtAnn"}},
                      SearchCase{"Inbox", "(", {"[S|O] (a+)+$message.txtAnn"}},
                      SearchCase{"Inbox", "(a+)+$", {"[S|O] (a+)+$message.txtAnn"}},
                      SearchCase{"Photos", "clip", {"Clipclip.mp4Ann"}},
                      SearchCase{"Sent Items", "holiday", {}},
                      SearchCase{"Sent Items", "PHOTO", {"Sent photosent.pngAnn"}}));

// Choosing a category clears the typed text, and the list then shows that category alone.
TEST_F(Pane, ChoosingACategoryEmptiesTheSearch)
{
    fill(everyKind());
    view->searchField->setText(QStringLiteral("clip"));
    choose(QStringLiteral("Photos"));
    EXPECT_TRUE(view->searchField->text().isEmpty());
    EXPECT_EQ(listed(), QStringList{"Holidaybeach.jpgAnn"});
}

// ------------------------------------------------------------ keys

struct KeyCase {
    // Keys are pressed on the list in order. selectedAfter is the expected count of selected rows.
    // confirmationAsked says whether a box had to be answered.
    const char* label;
    QString searchBefore;
    QList<QPair<int, Qt::KeyboardModifiers>> keys;
    QString searchAfter;
    int selectedAfter;  // -1: not checked
    bool confirmationAsked;
};

class Keys : public Pane, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(Keys, OnTheList)
{
    const KeyCase& c = GetParam();
    fill(everyKind());
    showPane();
    // The search text is set before the selection, so Backspace and Escape start from it.
    view->searchField->setText(c.searchBefore);
    selectRow(0);
    view->tableMessages->setFocus();
    bool asked = false;
    // A confirmation that comes up is answered "No" by Escape.
    QTimer answer;
    // Every 20 ms, answers any box that is up, and also checks that "No" is its default button.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QMessageBox* box = openBox()) {
            asked = true;
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("No"));
            box->reject();
        }
    });
    answer.start(20);
    for (const auto& [key, modifiers] : c.keys)
        QTest::keyClick(view->tableMessages, Qt::Key(key), modifiers);
    answer.stop();
    EXPECT_EQ(view->searchField->text(), c.searchAfter);
    if (c.selectedAfter >= 0)
        EXPECT_EQ(view->tableMessages->selectionModel()->selectedRows().size(), c.selectedAfter);
    EXPECT_EQ(asked, c.confirmationAsked);
    // Because every confirmation was refused, no key removes a row; all eight stay in the source
    // model.
    EXPECT_EQ(controller->sourceModel()->rowCount(), everyKind().size());
}

// Plain keys on the list are typed into the search field, and Ctrl+B is not. Ctrl+A selects the
// seven Inbox rows. Escape clears the text, and Backspace removes one character. Backspace with no
// text asks for deletion confirmation, as Delete does.
INSTANTIATE_TEST_SUITE_P(
    Pane, Keys,
    ::testing::Values(
        KeyCase{"Letters", "", {{Qt::Key_A, {}}, {Qt::Key_B, Qt::ShiftModifier}, {Qt::Key_1, {}}}, "ab1", -1, false},
        KeyCase{"ControlLetterIsNotTyped", "", {{Qt::Key_B, Qt::ControlModifier}}, "", -1, false},
        KeyCase{"SelectAll", "", {{Qt::Key_A, Qt::ControlModifier}}, "", 7, false},
        KeyCase{"EscapeEmptiesTheSearch", "so", {{Qt::Key_Escape, {}}}, "", -1, false},
        KeyCase{"BackspaceShortensTheSearch", "song", {{Qt::Key_Backspace, {}}}, "son", -1, false},
        KeyCase{"BackspaceWithoutTextAsks", "", {{Qt::Key_Backspace, {}}}, "", -1, true},
        KeyCase{"DeleteAsks", "", {{Qt::Key_Delete, {}}}, "", -1, true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.label); });

// Return on row 1 opens the preview registered under that row's file key. The selection stays at a
// single row.
TEST_F(Pane, ReturnOpensThePreviewOfTheCurrentRow)
{
    fill(everyKind());
    showPane();
    selectRow(1);
    view->tableMessages->setFocus();
    QTest::keyClick(view->tableMessages, Qt::Key_Return);
    const QString key = view->tableMessages->currentIndex().data(Model::FileKeyRole).toString();
    auto* preview = MessagePreviewWidgetManager::getInstance()->windowOf(key);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(view->tableMessages->selectionModel()->selectedRows().size(), 1);
}

// ------------------------------------------------------------ deletion

TEST_F(Pane, AFailedDeletionKeepsItsRowAndSaysSoOnce)
{
    fill(everyKind());
    showPane();
    selectRow(0);
    QTimer answer;
    // Counts only the deletion question, matched by title and opening words, so the later error
    // box is not counted.
    int boxes = 0;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QMessageBox* box = openBox(); box && box->windowTitle() == QLatin1String("Delete message")
                                          && box->text().startsWith(QLatin1String("Do you really"))) {
            ++boxes;
            EXPECT_EQ(box->text(), QStringLiteral("Do you really want to delete 1 message?"));
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QLatin1String("Delete"))
                    button->click();
            }
        }
    });
    answer.start(20);
    // Runs modally until the timer clicks Delete in the question.
    controller->onDeleteClicked();
    answer.stop();
    EXPECT_EQ(boxes, 1);
    // The store does not hold the message, so it answers with an error.
    EXPECT_EQ(controller->sourceModel()->rowCount(), everyKind().size());
    ASSERT_NE(controller->errorBox(), nullptr);
    EXPECT_TRUE(controller->errorBox()->isVisible());
    EXPECT_EQ(controller->errorBox()->text(), QStringLiteral("The message could not be deleted."));
    // A second deletion error, for another message, must reuse the error box already shown, not
    // open another one.
    QMessageBox* first = controller->errorBox();
    Q_EMIT filestore_manager::FilestoreManager::getInstance()->notifyErrorDeleting(
        makeFile(everyKind().at(1)));
    EXPECT_EQ(controller->errorBox(), first);
    EXPECT_EQ(controller->sourceModel()->rowCount(), everyKind().size());
}

// Both messages share sender and file name and differ only in description and time (7200 s apart).
// Their keys must still differ, so each gets its own preview.
TEST_F(Pane, ADeletedMessageLeavesAloneAndClosesOnlyItsPreview)
{
    // bob's two text messages, both stored as "message.txt".
    Message first = kind(true, "message", "message.txt", "first", 1);
    first.sender = QStringLiteral("bob@velmora.test");
    Message second = first;
    second.description = QStringLiteral("second");
    second.when = first.when.addSecs(-7200);
    fill({first, second});
    auto* registry = MessagePreviewWidgetManager::getInstance();
    registry->OpenMessagePreviewWindow(makeFile(first));
    registry->OpenMessagePreviewWindow(makeFile(second));
    // Opening the second message again reuses its window, so two windows are open, not three.
    registry->OpenMessagePreviewWindow(makeFile(second));
    ASSERT_EQ(registry->openCount(), 2);
    QPointer<desktop_ui::MessagePreviewWidget> firstWindow = registry->windowOf(Model::keyOf(makeFile(first)));
    QPointer<desktop_ui::MessagePreviewWidget> secondWindow = registry->windowOf(Model::keyOf(makeFile(second)));
    ASSERT_TRUE(firstWindow && secondWindow);
    EXPECT_NE(firstWindow, secondWindow);

    // Deleting the second message removes only its row and its window. The first row and preview
    // stay.
    Q_EMIT filestore_manager::FilestoreManager::getInstance()->notifyFilesDeleted(makeFile(second));
    ASSERT_EQ(controller->sourceModel()->rowCount(), 1);
    EXPECT_EQ(controller->sourceModel()->index(0, 0).data(Model::DescriptionRole).toString(),
              QStringLiteral("first"));
    EXPECT_TRUE(firstWindow->isVisible());
    EXPECT_EQ(registry->openCount(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The closed window was scheduled with deleteLater, so it is destroyed only once
    // DeferredDelete is flushed.
    EXPECT_TRUE(secondWindow.isNull()) << "a closed preview is released";
}

TEST_F(Pane, ANoticeAddsARowOnTopAndTheSessionsEndEmptiesTheList)
{
    fill(everyKind());
    // A sent message the store announces goes to the top of Sent Items.
    Message fresh = kind(false, "message", "message.txt", "just sent", 0);
    choose(QStringLiteral("Sent Items"));
    Q_EMIT filestore_manager::FilestoreManager::getInstance()->notifyFileSent(makeFile(fresh));
    EXPECT_EQ(listed().value(0), QStringLiteral("just sentmessage.txtAnn"));
    // Announcing the same file again leaves Sent Items at two rows: the older sent image and this
    // one.
    Q_EMIT filestore_manager::FilestoreManager::getInstance()->notifyFileSent(makeFile(fresh));
    EXPECT_EQ(listed().size(), 2);

    auto* registry = MessagePreviewWidgetManager::getInstance();
    registry->OpenMessagePreviewWindow(makeFile(fresh));
    QPointer<desktop_ui::MessagePreviewWidget> preview = registry->windowOf(Model::keyOf(makeFile(fresh)));
    ASSERT_TRUE(preview);
    // The session's end empties the rows, closes every preview and hides the progress label. The
    // chosen category's title stays.
    Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(error_codes::SessionEndedCause(0));
    EXPECT_EQ(controller->sourceModel()->rowCount(), 0);
    EXPECT_EQ(registry->openCount(), 0);
    EXPECT_FALSE(view->lblProgress->isVisible());
    EXPECT_EQ(view->btnSelectFilter->text(), QStringLiteral("SENT ITEMS"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
}

TEST_F(Pane, TheSessionsEndRejectsAPendingConfirmation)
{
    fill(everyKind());
    showPane();
    selectRow(0);
    // Fires 50 ms later, while the deletion question blocks inside onDeleteClicked below.
    QTimer::singleShot(50, [] {
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(
            error_codes::SessionEndedCause(0));
    });
    controller->onDeleteClicked();
    // The refused question deletes nothing; the rows are gone only because the session ended, and
    // no box is left open.
    EXPECT_EQ(controller->sourceModel()->rowCount(), 0) << "emptied by the session's end, nothing deleted";
    EXPECT_EQ(openBox(), nullptr);
}

// ------------------------------------------------------------ context menu

struct MenuCase {
    // messages are the files the menu is built for; category is chosen first.
    const char* label;
    QList<Message> messages;
    const char* category;
    QStringList entries;  // visible entries, "-" for a separator
};

class Menus : public Pane, public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P(Menus, EntriesForTheSelection)
{
    const MenuCase& c = GetParam();
    fill(everyKind());
    choose(QString::fromLatin1(c.category));
    QList<FilePtr> files;
    for (const Message& m : c.messages)
        files << makeFile(m);
    // Builds the menu directly from the given files, independent of the list's selection.
    desktop_ui::MessagesListContextMenu menu(view->tableMessages, controller, files);
    QStringList entries;
    for (QAction* action : menu.actions()) {
        if (action->isVisible())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(entries, c.entries);
}

// The same received image as in everyKind, marked as read.
Message readFromAnn()
{
    Message m = kind(true, "image", "beach.jpg", "Holiday", 1);
    m.read = true;
    return m;
}

// A received image whose sender address is set to an outside domain; its menu has no Reply entry.
Message fromOutside()
{
    Message m = kind(true, "image", "x.jpg", "x", 1);
    m.sender = QStringLiteral("zed@elsewhere.example");
    return m;
}

// One read received message offers Reply and "Mark as unread". An unread one from outside offers
// "Mark as read" and no Reply. One sent item offers Open, a separator and Delete. Two sent items
// drop Open and the separator and offer both marking entries.
INSTANTIATE_TEST_SUITE_P(
    Pane, Menus,
    ::testing::Values(
        MenuCase{"ReadFromAContact", {readFromAnn()}, "Inbox", {"Open", "Reply", "-", "Mark as unread", "Delete"}},
        MenuCase{"UnreadFromOutside", {fromOutside()}, "Inbox", {"Open", "-", "Mark as read", "Delete"}},
        MenuCase{"OneSent", {kind(false, "image", "s.png", "s", 1)}, "Sent Items", {"Open", "-", "Delete"}},
        MenuCase{"TwoSent",
                 {kind(false, "image", "s.png", "s", 1), kind(false, "image", "t.png", "t", 2)},
                 "Sent Items",
                 {"Mark as unread", "Mark as read", "Delete"}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.label); });

TEST_F(Pane, TheSessionsEndClosesAnOpenMenu)
{
    fill(everyKind());
    showPane();
    selectRow(0);
    // Fires while the context menu is up, from inside the call below.
    QTimer::singleShot(50, [] {
        Q_EMIT session_manager::SessionManager::getInstance()->notifySessionEnded(
            error_codes::SessionEndedCause(0));
    });
    // Requests the menu at the centre of the first row's rectangle in the table.
    controller->onCustomContextMenuRequested(view->tableMessages->visualRect(controller->proxyModel()->index(0, 0)).center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The menu closed by the session's end is released once DeferredDelete is flushed.
    EXPECT_TRUE(view->tableMessages->findChildren<desktop_ui::MessagesListContextMenu*>().isEmpty())
        << "the closed menu is released";
    EXPECT_EQ(controller->sourceModel()->rowCount(), 0);
}

// ------------------------------------------------------------ screenshots

TEST_F(Pane, Screenshots)
{
    ui_test::ShippedLook look;
    QList<Message> messages = everyKind();
    // Rows 0 to 2 get mixed read states, so the Inbox shot contains both read and unread rows.
    messages[0].read = false;
    messages[1].read = true;
    messages[2].read = true;
    fill(messages);
    showPane();
    choose(QStringLiteral("Photos"));
    ui_test::ShippedLook::settle();
    // Clears any text before the Inbox shot.
    view->searchField->setText(QString());
    choose(QStringLiteral("Inbox"));
    selectRow(1);
    ui_test::ShippedLook::settle();
    ui_test::saveScreenshot(view, QStringLiteral("messages-pane-inbox.png"));
    choose(QStringLiteral("Photos"));
    selectRow(0);
    ui_test::ShippedLook::settle();
    EXPECT_EQ(view->btnSelectFilter->text(), QStringLiteral("INBOX - Photos"));
    ui_test::saveScreenshot(view, QStringLiteral("messages-pane-photos.png"));
    choose(QStringLiteral("Videos"));
    // clear() followed by onRowCountModified is the same pairing fill uses, and it brings up the
    // no-messages page for Videos.
    controller->sourceModel()->clear();
    controller->onRowCountModified();
    ui_test::ShippedLook::settle();
    EXPECT_EQ(view->stkMessages->currentWidget(), view->pageNoMessages);
    ui_test::saveScreenshot(view, QStringLiteral("messages-pane-empty.png"));
}

} // namespace
