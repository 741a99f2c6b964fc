// The own-profile window's logic: fills the window from the current user,
// stages each change on the current user (gender, country and birth date
// at once, the texts, e-mail and phone on OK), commits on OK and discards
// on Cancel or close; avatar changes are uploaded at once.
//
// OK closes the window once the save has succeeded. Until then the window
// waits with its fields locked; a failed save is told in the window's
// message box and the window stays open with everything the user typed, so
// OK can try again. A failed avatar upload or removal is told the same way.
#pragma once

#include "command_library/transaction.h"
#include "error_codes/errorcodes.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QPointer>

class QLineEdit;

namespace desktop_ui {

class SettingProfileWidget;

class SettingProfileWidgetController : public QObject
{
    Q_OBJECT
public:
    explicit SettingProfileWidgetController(SettingProfileWidget* view);
    ~SettingProfileWidgetController() override;

    void flash();
    void close();

    bool eventFilter(QObject* watched, QEvent* event) override;

    SettingProfileWidget* view() const { return m_view; }

    // Where an image is scaled down to before upload.
    static const int MAX_AVATAR_WIDTH = 320;

public Q_SLOTS:
    void onSaveGender(const QString& text);
    void onSaveCountry(const QString& text);
    void onAvatarDataChanged(const QByteArray& data);
    void onRemoveAvatar();
    void onChangeAvatar();
    void onCurrentUserAvatarSaveCompleted(bool ok, error_codes::CurrentUserSaveError error);
    void onCurrentUserSaveCompleted(bool ok, error_codes::CurrentUserSaveError error);
    void onBirthDayChanged(const QDate& date);
    void onSave();
    void onCancel();
    void onAvatarClicked();
    void onWelkinClicked();
    void onWelkinAvatarRequestReady(command_library::Transaction::TransactionResult result, const QString& url);
    void onWelkinAvatarRequestError(const QString& code);

    // The image file turned into the staged avatar and uploaded; false when
    // it is no readable image.
    bool useAvatarFile(const QString& fileName);

    // Whether OK's save is under way.
    bool isSaving() const { return m_saving; }

private:
    void initializeAccountPage();
    void fillCombos();
    void connectSignals();
    void setInitialPosition();
    void setProfile(const QString& key, const QString& value, QLineEdit* edit);
    void clearBirthDay();
    void showComboDate(bool show);
    void clearDate();
    void saveProfileValues();
    bool validateEmail();
    bool validatePhoneNumber();
    void setAvatarSavingStatus(bool saving);
    void showWelkinMessageError();
    void messageBox(const QString& title, const QString& text);
    void disconnectWelkin();
    void setSaving(bool saving);
    void showSaveError(int errorBits);
    void showAvatarError();
    void watchAvatarSave();

    QPointer<SettingProfileWidget> m_view;
    bool birthDateChosen = false;
    // Until close(): an end by any other road discards what was staged.
    bool m_open = true;
    // The profile values this window staged, by key.
    QMap<QString, QString> m_staged;
    bool m_saving = false;
    // OK came while an earlier save still ran: this one follows its verdict.
    bool m_saveAgain = false;
    // The avatar change under way, for the message when it fails.
    enum AvatarChange { NO_AVATAR_CHANGE, AVATAR_UPLOAD, AVATAR_REMOVAL };
    AvatarChange m_avatarChange = NO_AVATAR_CHANGE;
    qsizetype m_avatarBytes = 0;
};

} // namespace desktop_ui
