// The own-profile window's logic: fills the window from the current user,
// stages each change on the current user (gender, country and birth date
// at once, the texts, e-mail and phone on OK), commits on OK and discards
// on Cancel or close; avatar changes are uploaded at once.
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

    QPointer<SettingProfileWidget> m_view;
    bool birthDateChosen = false;
    // Until close(): an end by any other road discards what was staged.
    bool m_open = true;
    // The profile values this window staged, by key.
    QMap<QString, QString> m_staged;
};

} // namespace desktop_ui
