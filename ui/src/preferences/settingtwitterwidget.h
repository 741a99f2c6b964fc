// The Twitter page of the preferences window: the sign-in form of the
// user's Twitter account with the service's Twitter gateway and the option
// that posts personal message changes as tweets.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace desktop_ui {

class SettingTwitterWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SettingTwitterWidget(QWidget* parent);

    QLabel* lblError = nullptr;
    QLabel* lblUsername = nullptr;
    QLineEdit* txtUsername = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* btnConnect = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* lblStatusCheck = nullptr;
    QLabel* lblStatus = nullptr;
    QCheckBox* chkPostTweets = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
};

} // namespace desktop_ui
