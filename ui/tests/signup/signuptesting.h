// What the sign-up, wizard, profile and password tests share: a scripted
// sign-up object, a recording current user, reach into the session's state,
// and an answerer for message boxes.
#pragma once

#include "account_manager/accountmanager.h"
#include "account_manager/currentuser.h"
#include "account_manager/phonenumber.h"
#include "account_manager/velmoraaccount.h"
#include "account_manager/writableprofile.h"
#include "object_library/jabberid.h"
#include "object_library/profiledata.h"
#include "object_library/velmoralogindata.h"
#include "registration/registration.h"
#include "session_manager/sessionmanager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

#include <functional>
#include <memory>

namespace signup_testing {

// Names a private member for a test through an explicit instantiation,
// which may name it.
template <typename Tag, typename Tag::type Member>
struct Reach {
    friend typename Tag::type reach(Tag) { return Member; }
};

struct SessionStateTag {
    using type = int session_manager::SessionManager::*;
    friend type reach(SessionStateTag);
};
struct SessionPasswordTag {
    using type = QString session_manager::SessionManager::*;
    friend type reach(SessionPasswordTag);
};
struct StagedProfileTag {
    using type = std::shared_ptr<object_library::ProfileData> account_manager::WritableProfile::*;
    friend type reach(StagedProfileTag);
};
struct AccountDataTag {
    using type = std::shared_ptr<object_library::VelmoraLoginData> account_manager::VelmoraAccount::*;
    friend type reach(AccountDataTag);
};
template struct Reach<AccountDataTag, &account_manager::VelmoraAccount::m_loginData>;
template struct Reach<SessionStateTag, &session_manager::SessionManager::m_state>;
template struct Reach<SessionPasswordTag, &session_manager::SessionManager::m_password>;
template struct Reach<StagedProfileTag, &account_manager::WritableProfile::m_modifiedData>;

inline void setSessionState(int state)
{
    session_manager::SessionManager::getInstance()->*reach(SessionStateTag()) = state;
}

inline void setSessionPassword(const QString& password)
{
    session_manager::SessionManager::getInstance()->*reach(SessionPasswordTag()) = password;
}

// A PNG picture of the given size.
inline QByteArray png(int width, int height, const QColor& colour = QColor(30, 90, 160))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("x7Kq2"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A sign-up object the test moves from state to state; it records every
// account request.
class FakeRegistration : public registration::Registration
{
public:
    FakeRegistration()
    {
        m_state = CAPTCHA_REQUESTED;
    }

    struct Request {
        QString user, password, captcha, email, phone, country;
    };

    bool registerAccount(const QString& user, const QString& password, const QString& captcha, const QString& email,
                         const QString& phone, const QString& country) override
    {
        requests.append({user, password, captcha, email, phone, country});
        if (refuseCalls || (m_state != CAPTCHA_READY && m_state != REGISTRATION_REFUSED))
            return false;
        changeState(REGISTRATION_POSTED, QString());
        return true;
    }
    void cancelRegistration() override {}
    QByteArray getCaptcha(bool refresh) override
    {
        if (refresh) {
            ++reloads;
            pictureReady(png(120, 40, QColor(160, 60, 30)));
        }
        return m_captcha;
    }

    void pictureReady(const QByteArray& picture = png(120, 40))
    {
        changeState(CAPTCHA_REQUESTED, QString());
        m_captcha = picture;
        changeState(CAPTCHA_READY, QString());
    }
    void moveTo(RegistrationState state, registration::RegistrationErrorValue error = registration::NO_ERROR)
    {
        m_error = registration::RegistrationError(error);
        changeState(state, QString());
    }

    QList<Request> requests;
    int reloads = 0;
    bool refuseCalls = false;
};

// The signed-in user without a server: records what the windows commit and
// answers a save at once with saveVerdict, or, with answerSavesAtOnce off,
// when the test calls answerSave.
class FakeUser : public account_manager::CurrentUser
{
public:
    explicit FakeUser(const QMap<QString, QString>& profileFields = {})
        : CurrentUser(std::make_shared<object_library::JabberId>(QStringLiteral("alice@velmora.test/desk")),
                      QStringLiteral("Alice"))
        , m_profile(std::make_shared<TestProfile>(getJabberId()))
    {
        m_velmoraAccount = std::make_shared<account_manager::VelmoraAccount>();
        m_phoneNumber = std::make_shared<account_manager::PhoneNumber>();
        m_profile->load(profileFields);
    }

    // The service account's data as the account manager would have fetched
    // it: the user id and the e-mail the windows show.
    void setAccount(const QString& username, const QString& email)
    {
        (*m_velmoraAccount).*reach(AccountDataTag()) =
            std::make_shared<object_library::VelmoraLoginData>(username, QString(), email, QString());
    }

    bool save() override
    {
        ++saves;
        if (answerSavesAtOnce)
            answerSave(saveVerdict, saveError);
        return true;
    }
    void answerSave(bool ok, int error = error_codes::NO_SAVE_ERROR)
    {
        Q_EMIT notifySaveCompleted(ok, static_cast<error_codes::CurrentUserSaveError>(error));
    }
    void answerAvatarSave(bool ok)
    {
        Q_EMIT notifyAvatarSaveCompleted(ok, ok ? error_codes::NO_SAVE_ERROR : error_codes::AVATAR_SAVE_ERROR);
    }
    void saveOnlyAvatar() override { ++avatarSaves; }
    bool isSavingAvatar() override { return false; }
    QByteArray getLastAvatarData() override { return QByteArray(); }
    void saveReceivedAlias() override {}
    void discardChanges() override { ++discards; }
    std::shared_ptr<shared::ProfileBase> getProfile() override { return m_profile; }

    std::shared_ptr<object_library::AvatarData> stagedAvatar() const { return m_stagedAvatar; }
    // The value staged for a profile field, or none.
    std::optional<QString> staged(const QString& key) const
    {
        const auto data = (*m_profile).*reach(StagedProfileTag());
        if (!data || !data->getFieldsMap().contains(key) || data->getField(key) == m_profile->getField(key))
            return std::nullopt;
        return data->getField(key);
    }
    bool profileModified() const { return m_profile->isModified(); }

    int saves = 0;
    int avatarSaves = 0;
    int discards = 0;
    bool answerSavesAtOnce = true;
    bool saveVerdict = true;
    int saveError = error_codes::NO_SAVE_ERROR;

private:
    class TestProfile : public account_manager::WritableProfile
    {
    public:
        using WritableProfile::WritableProfile;
        void load(const QMap<QString, QString>& fields)
        {
            auto data = std::make_shared<object_library::ProfileData>();
            for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
                data->setField(it.key(), it.value());
            setProfileData(data);
        }
        void refresh() override {}
        void refreshNow() override {}
    };
    std::shared_ptr<TestProfile> m_profile;
};

struct AccountAccess : account_manager::AccountManager {
    static void setCurrentUser(std::shared_ptr<account_manager::CurrentUser> user)
    {
        account_manager::AccountManager::getInstance()->*(&AccountAccess::m_currentUser) = std::move(user);
    }
};

// Presses the window's Ctrl+W as its shortcut does (offscreen windows are
// not always the active window a window shortcut needs).
inline void pressCtrlW(QWidget* window)
{
    for (QShortcut* shortcut : window->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_W))
            Q_EMIT shortcut->activated();
}

// Answers every message box that shows up with its first button and keeps
// what each said.
class BoxAnswerer : public QObject
{
public:
    BoxAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    QStringList titles;
    QStringList texts;
    QStringList informativeTexts;
    // Runs on each box before it is answered (a screenshot, say).
    std::function<void(QMessageBox*)> beforeAnswer;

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
            if (beforeAnswer)
                beforeAnswer(box);
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
            else
                box->reject();
            return;
        }
    }
    QList<QPointer<QMessageBox>> m_answered;
    QTimer m_timer;
};

} // namespace signup_testing
