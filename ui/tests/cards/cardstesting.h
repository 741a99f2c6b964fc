// What the contact-card tests share: pictures made on the spot, an avatar
// holder the test fills and loads by hand, roster contacts in the states the
// windows tell apart, the signed-in user, and an answerer for message boxes.
#pragma once

#include "account_manager/accountmanager.h"
#include "account_manager/currentuserimplementation.h"
#include "object_library/availabilitydata.h"
#include "object_library/avatardata.h"
#include "object_library/jabberid.h"
#include "object_library/rosteritemdata.h"
#include "roster/contact.h"
#include "shared_holders/avatarbase.h"
#include "shared_holders/contactbase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMap>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace cards_testing {

// A square PNG of one colour with a darker diagonal, so that its look can
// be told apart on a screenshot.
inline QByteArray picture(int side, const QColor& colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(colour.darker(200), qMax(1, side / 12)));
    painter.drawLine(0, 0, side, side);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray defaultPicture()
{
    static const QByteArray bytes = picture(128, QColor(200, 200, 200));
    return bytes;
}

// An avatar holder that never asks the network: the test gives it bytes and
// a state.
class TestAvatar : public shared::AvatarBase
{
public:
    explicit TestAvatar(std::shared_ptr<object_library::JabberId> jid)
        : shared::AvatarBase(std::move(jid), 0)
    {
    }
    void refresh() override { ++refreshes; }
    // New bytes, announced as the real holders do.
    void deliver(const QByteArray& bytes, shared::DataContainerStates state = shared::LOADED_STATE)
    {
        setAvatarData(std::make_shared<object_library::AvatarData>(bytes, QStringLiteral("image/png"), 0, 0, QString()));
        changeState(state);
        Q_EMIT notifyAvatarDataChanged(bytes);
        Q_EMIT notifyAvatarChanged(bytes, QStringLiteral("image/png"));
    }
    void setLoaded(const QByteArray& bytes, shared::DataContainerStates state = shared::LOADED_STATE)
    {
        setAvatarData(std::make_shared<object_library::AvatarData>(bytes, QStringLiteral("image/png"), 0, 0, QString()));
        changeState(state);
    }
    int refreshes = 0;
};

// The holders every contact gets, by the address's text (with resource),
// ordinary and big; made on first request.
class AvatarStore
{
public:
    AvatarStore()
    {
        shared::AvatarBase::setDefaultData(defaultPicture());
        shared::ContactBase::setAvatarSource([this](std::shared_ptr<object_library::JabberId> jid) {
            return holder(m_small, jid);
        });
        shared::ContactBase::setBigAvatarSource([this](std::shared_ptr<object_library::JabberId> jid) {
            return holder(m_big, jid);
        });
    }
    ~AvatarStore()
    {
        shared::ContactBase::setAvatarSource(nullptr);
        shared::ContactBase::setBigAvatarSource(nullptr);
    }
    std::shared_ptr<TestAvatar> small(const QString& jid) { return holder(m_small, std::make_shared<object_library::JabberId>(jid)); }
    std::shared_ptr<TestAvatar> big(const QString& jid) { return holder(m_big, std::make_shared<object_library::JabberId>(jid)); }

private:
    static std::shared_ptr<TestAvatar> holder(QMap<QString, std::shared_ptr<TestAvatar>>& store,
                                              const std::shared_ptr<object_library::JabberId>& jid)
    {
        if (!jid)
            return nullptr;
        auto& found = store[jid->toString()];
        if (!found)
            found = std::make_shared<TestAvatar>(jid);
        return found;
    }
    QMap<QString, std::shared_ptr<TestAvatar>> m_small;
    QMap<QString, std::shared_ptr<TestAvatar>> m_big;
};

// The account manager keeps its user for its subclasses only.
struct AccountAccess : account_manager::AccountManager {
    static void setCurrentUser(std::shared_ptr<account_manager::CurrentUser> user)
    {
        account_manager::AccountManager::getInstance()->*(&AccountAccess::m_currentUser) = std::move(user);
    }
};

struct Presence {
    const char* show = nullptr;  // none: no presence at all
    QString message;
    unsigned long capabilities = 0;
    shared::DeviceType device = shared::UNKNOWN_DEVICE;
};

// A roster contact with the subscription, optional ask and presence.
inline std::shared_ptr<roster::Contact> makeContact(const QString& jidText, const QString& name,
                                                    const QString& subscription, const Presence& presence,
                                                    const QString& ask = QString())
{
    const auto jid = std::make_shared<object_library::JabberId>(jidText);
    auto item = std::make_shared<object_library::RosterItemData>(jid);
    item->setSubscription(subscription);
    item->setNickname(name);
    if (!ask.isEmpty())
        item->setAsk(ask);
    auto contact = std::make_shared<roster::Contact>(jid, item);
    if (presence.show) {
        auto data = std::make_shared<object_library::AvailabilityData>(QString::fromLatin1(presence.show),
                                                                       presence.message, presence.capabilities, 0,
                                                                       QString());
        data->setDeviceType(presence.device);
        const auto resource = std::make_shared<object_library::JabberId>(jidText + QStringLiteral("/desk"));
        data->setFromJid(resource);
        contact->setAvailabilityData(data);
        contact->onUpdatePresence(resource, data);
    }
    return contact;
}

// Answers every message box that shows up: the next button text of the
// list, or a rejection; keeps what each box said.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QStringList buttons = {})
        : m_buttons(std::move(buttons))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    QStringList titles;
    QStringList texts;
    QStringList informativeTexts;
    QList<Qt::TextFormat> formats;

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || m_answered.contains(box))
                continue;
            m_answered.append(box);
            titles << box->windowTitle();
            texts << box->text();
            informativeTexts << box->informativeText();
            formats << box->textFormat();
            const QString wanted = m_buttons.isEmpty() ? QString() : m_buttons.takeFirst();
            for (QAbstractButton* button : box->buttons()) {
                if (!wanted.isEmpty() && button->text() == wanted) {
                    button->click();
                    return;
                }
            }
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
            else
                box->reject();
            return;
        }
    }
    QStringList m_buttons;
    QList<QPointer<QMessageBox>> m_answered;
    QTimer m_timer;
};

} // namespace cards_testing
