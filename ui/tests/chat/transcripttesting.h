// What the transcript tests share: the avatar scheme registered before the
// test main makes the application object (registering later has no
// effect), members and sessions to style messages for, and a view whose
// document is read back through its own bridge.
#pragma once

#include "chatsessions/chatroom.h"
#include "chatsessions/chatroomchatsession.h"
#include "chatsessions/chatroommember.h"
#include "chatsessions/simplechatsession.h"
#include "object_library/jabberid.h"
#include "testsupport.h"
#include "ui/chat/chatbrowserwebview.h"
#include "ui/chat/chatdialogmessagewidgetcontroller.h"
#include "ui/chat/chatstylinghelper.h"
#include "ui/chat/transcriptentry.h"
#include "ui/chat/webtranscriptview.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QSignalSpy>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace transcript_test {

// Runs before main: the program's first static initializers.
inline const bool avatarSchemeRegistered = (desktop_ui::ChatBrowserWebView::registerAvatarScheme(), true);

using desktop_ui::ChatBrowserWebView;
using desktop_ui::ChatDialogMessageWidgetController;
using desktop_ui::ChatStylingHelper;
using desktop_ui::TranscriptEntry;
using desktop_ui::TranscriptPart;
using desktop_ui::TranscriptParts;

inline ChatStylingHelper* styling()
{
    return ChatStylingHelper::getInstance();
}

inline std::shared_ptr<chatsessions::ChatRoomMember> member(const QString& jid, const QString& nickname)
{
    return std::make_shared<chatsessions::ChatRoomMember>(std::make_shared<object_library::JabberId>(jid), nickname,
                                                          nullptr, nullptr, chatsessions::ChatRoomMember::ACTIVE,
                                                          nullptr);
}

// A controller of a one-to-one chat, and one of a group chat.
struct Controllers
{
    std::shared_ptr<chatsessions::ChatRoomMember> partner =
        member(QStringLiteral("bob@velmora.test/desk"), QStringLiteral("Bob"));
    ChatDialogMessageWidgetController oneToOne{
        std::make_shared<chatsessions::SimpleChatSession>(partner, QStringLiteral("desk"))};
    ChatDialogMessageWidgetController group{std::make_shared<chatsessions::ChatroomChatSession>(
        std::make_shared<chatsessions::Chatroom>(
            std::make_shared<object_library::JabberId>(QStringLiteral("room@conference.velmora.test")), true))};
};

// A picture of one colour.
inline QByteArray picture(const QColor& colour, int size = 48)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The document as the page describes it once every earlier operation is
// applied; empty when no answer came in time.
inline QVariantMap inspect(ChatBrowserWebView& view, const QString& selector, int timeoutMs = 10000)
{
    QVariantMap answer;
    bool answered = false;
    view.inspect(selector, [&](const QVariantMap& description) {
        answer = description;
        answered = true;
    });
    test_support::waitUntil([&] { return answered; }, timeoutMs);
    return answer;
}

inline QVariantList elements(ChatBrowserWebView& view, const QString& selector)
{
    return inspect(view, selector).value(QStringLiteral("elements")).toList();
}

inline QVariantMap element(ChatBrowserWebView& view, const QString& selector)
{
    const QVariantList found = elements(view, selector);
    return found.isEmpty() ? QVariantMap() : found.first().toMap();
}

inline QString textOf(const QVariant& element)
{
    return element.toMap().value(QStringLiteral("text")).toString();
}

inline QString attributeOf(const QVariant& element, const QString& name)
{
    return element.toMap().value(QStringLiteral("attributes")).toMap().value(name).toString();
}

inline QStringList childrenOf(const QVariant& element)
{
    return element.toMap().value(QStringLiteral("children")).toStringList();
}

// A shown view of the given size whose page is ready.
inline bool waitReady(ChatBrowserWebView& view, int timeoutMs = 20000)
{
    return test_support::waitUntil([&] { return view.isPageReady(); }, timeoutMs);
}

// Waits until the page has applied every operation sent so far.
inline bool settle(ChatBrowserWebView& view, int timeoutMs = 10000)
{
    return test_support::waitUntil([&] { return view.lastAcknowledged() == view.lastOperation(); }, timeoutMs);
}

// The web view behind a panel's transcript (the programs of these tests link
// the browser module's classes, so the panel's view is the module's).
inline ChatBrowserWebView& webViewOf(desktop_ui::TranscriptView& transcript)
{
    auto* web = qobject_cast<desktop_ui::WebTranscriptView*>(&transcript);
    EXPECT_NE(web, nullptr) << "the transcript is not a web view";
    return *web->webView();
}

inline QVariantMap inspect(desktop_ui::TranscriptView& transcript, const QString& selector, int timeoutMs = 10000)
{
    return inspect(webViewOf(transcript), selector, timeoutMs);
}

inline QVariantList elements(desktop_ui::TranscriptView& transcript, const QString& selector)
{
    return elements(webViewOf(transcript), selector);
}

inline QVariantMap element(desktop_ui::TranscriptView& transcript, const QString& selector)
{
    return element(webViewOf(transcript), selector);
}

inline bool waitReady(desktop_ui::TranscriptView& transcript, int timeoutMs = 20000)
{
    return waitReady(webViewOf(transcript), timeoutMs);
}

inline bool settle(desktop_ui::TranscriptView& transcript, int timeoutMs = 10000)
{
    return settle(webViewOf(transcript), timeoutMs);
}

} // namespace transcript_test
