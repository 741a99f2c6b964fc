// What the send-file-or-message tests share: alice on the command bus with
// bob, carol and dave (able to take file-store messages) and yves, an
// offline contact of a gateway (not offered); files made in a temporary folder; the
// wizard opened as the window opener opens it; and a way to act inside the
// upload dialog's modal run, where the test's own call is still waiting.
#pragma once

#include "pickertesting.h"

#include "media_translators/filestoretranslators.h"

#include "ui/cards/recipientswidget.h"
#include "ui/chat/sendmessagetextedit.h"
#include "ui/pickers/sendmessageprogresswidget.h"
#include "ui/pickers/sendmessageselectioncontroller.h"
#include "ui/pickers/sendmessagewidget.h"
#include "ui/pickers/sentfilenotice.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace sendfile_testing {

using desktop_ui::SendMessageProgressWidget;
using desktop_ui::SendMessageSelectionController;

inline QString makeFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray(int(size), 'v'));
    return path;
}

// Runs the action once the wizard's upload dialog is shown, inside its
// modal run; the action may close it.
inline void whenDialogShown(SendMessageSelectionController* wizard, std::function<void(SendMessageProgressWidget*)> action)
{
    auto* poll = new QTimer();
    poll->setInterval(5);
    QPointer<SendMessageSelectionController> alive(wizard);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, alive, action] {
        if (!alive) {
            poll->deleteLater();
            return;
        }
        SendMessageProgressWidget* dialog = alive->progressWidget();
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action(dialog);
    });
    poll->start();
}

class SendFileOnTheBus : public picker_testing::PickersOnTheBus
{
protected:
    void SetUp() override
    {
        PickersOnTheBus::SetUp();
        translator::registerFilestoreTranslators();
        using picker_testing::item;
        loadRoster(item(QStringLiteral("bob@velmora.test"), QStringLiteral("Bob"), QStringLiteral("Family"))
                   + item(QStringLiteral("carol@velmora.test"), QStringLiteral("Carol"), QStringLiteral("Family,Work"))
                   + item(QStringLiteral("dave@velmora.test"), QStringLiteral("Dave"), QStringLiteral("Work"))
                   + item(QStringLiteral("yves@aim.velmora.test"), QStringLiteral("Yves"), QStringLiteral("Work")));
        for (const char* jid : {"bob@velmora.test/a", "carol@velmora.test/a", "dave@velmora.test/a"})
            presence(QString::fromLatin1(jid), QString(), picker_testing::caps(picker_testing::GROUPCHAT));
        channel->sent.clear();
        desktop_ui::SentFileNotice::getInstance()->clearNotes();
    }

    SendMessageSelectionController* openWith(QList<std::shared_ptr<shared::ContactBase>> contacts,
                                             const QString& file = QString())
    {
        auto* window = new desktop_ui::ContactSelectionWindow(nullptr);
        auto* wizard = new SendMessageSelectionController(window, std::move(contacts), file);
        show(window);
        return wizard;
    }
    static std::shared_ptr<roster::Contact> anyContact(const QString& user)
    {
        return user.contains(QLatin1Char('@')) ? manager()->getContact(user) : contact(user);
    }
    SendMessageSelectionController* openFor(const QString& user)
    {
        auto* window = new desktop_ui::ContactSelectionWindow(nullptr);
        auto* wizard = new SendMessageSelectionController(window, anyContact(user));
        show(window);
        return wizard;
    }
    QList<std::shared_ptr<shared::ContactBase>> contacts(const QStringList& users)
    {
        QList<std::shared_ptr<shared::ContactBase>> list;
        for (const QString& user : users)
            list << contact(user);
        return list;
    }
    int offersSent() const { return countSent(QStringLiteral("/protocol/si")); }

    QTemporaryDir dir;
};

} // namespace sendfile_testing
