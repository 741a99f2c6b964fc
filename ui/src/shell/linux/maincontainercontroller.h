// The main container's controller on this platform: builds the pane
// controllers, runs the bottom bar (page buttons with their pressed and
// active looks, the badge of unread file-store messages, the Welkin button
// and its browser window).
#pragma once

#include "command_library/transaction.h"
#include "ui/shell/maincontainercontrollerbase.h"

class QPushButton;

namespace desktop_ui {

class MainContainerController : public MainContainerControllerBase
{
    Q_OBJECT
public:
    explicit MainContainerController(MainContainer* view);
    ~MainContainerController() override;

    void setCurrentView(MainContainerView view) override;
    MainContainerView getCurrentView() override;
    void initialize(MainContainer* view) override;

    void setButtonStates(int view, const char* property);
    void setWelkinButtonStates(QString state);
    void addMessageCountBadge(int count);
    void showWelkinMessageError();
    // Builds the dial pad and its controller unless they are there.
    void ensureDialpad();

public Q_SLOTS:
    void onEstablished() override;
    void onSessionEnded(error_codes::SessionEndedCause cause) override;
    void onButtonClicked(int view);
    void onButtonPressed(int view);
    void onFilestoreManagerUnreadChanged(int count);
    void onWelkinPressed();
    void onWelkinClicked();
    void onWelkinBrowserClosed();
    void onWelkinBrowserOpened();
    void onWelkinAvatarRequestReady(command_library::Transaction::TransactionResult result, const QString& url);
    void onWelkinAvatarRequestError(const QString& message);

private:
    QPushButton* buttonOf(int view) const;
    void disconnectWelkin();

    // Until the dial pad is built: a call's status builds it and is handed on.
    QMetaObject::Connection m_callStatusWatch;
};

} // namespace desktop_ui
