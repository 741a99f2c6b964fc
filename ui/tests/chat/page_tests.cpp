#include "transcripttesting.h"

using namespace transcript_test;

TEST(TranscriptPageSmoke, ShowsABubble)
{
    ChatBrowserWebView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(waitReady(view));
    Controllers controllers;
    const auto entry = styling()->getSytledChatMessage(QStringLiteral("hi <b>there</b> :) http://x.com/a'b"), QDateTime::currentDateTime(),
                                                       controllers.partner, true, true, controllers.oneToOne, QString());
    view.insertTopLevelElementAtTheBottom(entry);
    const QVariantMap doc = inspect(view, QStringLiteral("body *"));
    for (const QVariant& e : doc.value("elements").toList())
        qDebug() << e.toMap().value("tag") << e.toMap().value("class") << e.toMap().value("attributes") << e.toMap().value("text");
    qDebug() << doc.value("topLevel") << doc.value("violations") << view.pageErrorCount();
}
