// The logic of the call window, the same on every platform: binds a call,
// follows its state, handles the user's buttons and the volumes, and shows
// why a call ended. The platform's controller adds the window's own look.
#pragma once

#include "calling/callbase.h"
#include "gateway_manager/gateway.h"
#include "ui/calls/simplecalldialog.h"
#include "velmora_out/velmoraoutrequests.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace shared {
class ContactBase;
}

namespace desktop_ui {

// Holds the platform-independent part of the call window's controller, with the platform-specific
// look supplied by subclasses through the pure virtual methods below.
class SimpleCallDialogControllerBase : public QObject
{
    Q_OBJECT
public:
    explicit SimpleCallDialogControllerBase(SimpleCallDialog* view);
    ~SimpleCallDialogControllerBase() override;

    // Virtual, so a platform controller can extend binding a call. The bool result reports whether
    // the call was taken on.
    virtual bool setCall(std::shared_ptr<calling::CallBase> call);
    void activateCallWindow(bool activate);
    void closeCallWindow();
    std::shared_ptr<calling::CallBase> getCall() const { return m_call; }
    SimpleCallDialog* view() const { return m_view.data(); }
    bool wasEstablished() const { return m_wasEstablished; }
    bool userActed() const { return m_userActed; }
    QString errorDetailsText() const { return m_errorDetails; }
    // A timer id of 0 means no timer is running. Ids come from QObject::startTimer, which returns
    // 0 when it cannot start one.
    bool isCallTimerRunning() const { return m_callTimer != 0; }
    bool isCloseTimerRunning() const { return m_closeTimer != 0; }

Q_SIGNALS:
    // The int is the release reason, handed to listeners together with the call it concerns.
    void notifyCallStatusUpdated(std::shared_ptr<calling::CallBase> call, int reason);
    void notifyControllerDestroyed();

public Q_SLOTS:
    virtual void updateCallInterface();
    void updateContactInterface();
    void onContactUpdated(const shared::ContactBase& contact);
    void onAvatarChanged(QByteArray data);
    void onCallHanged();
    void onCallAccepted();
    void onCallReleased(int reason, const QString& description);
    void onTryToClose();
    void onSliderSpeakerVolChanged(int value);
    void onSliderMicrophoneVolChanged(int value);
    void onHang();
    void onSIPGatewayChange(gateway_manager::GatewayState oldState, gateway_manager::GatewayState newState,
                            QString message);
    void onCallRateResponse(velmora_out::VelmoraOutResponseCodes response);
    void onMessageLinkActivated(const QString& link);
    void onAudioSettingsButton();
    void onCallQualityChanged(calling::CallBase::CallQuality quality);
    void closeThisWindow();
    void errorDetails();

protected:
    // Each pure virtual hook below must be defined by the platform controller, which is what gives
    // the window its look.
    virtual void showIncomingEvent() = 0;
    virtual void setFreeCall(bool free);
    virtual void connectUiSignals();
    virtual void setErrorStatus(bool error);
    virtual void setTitle() = 0;
    virtual void showAudioLink(const QString& text) = 0;
    virtual void showlblStatus(bool show) = 0;
    virtual QString getCallRateText() = 0;
    virtual void setCallQualityPixmap(calling::CallBase::CallQuality quality) = 0;

    void initialize();
    void timerEvent(QTimerEvent* event) override;
    bool isFreeCall() const;
    void hangup();

    // QPointer reads null once the dialog is destroyed, so view() can return null and callers must
    // check it.
    QPointer<SimpleCallDialog> m_view;
    std::shared_ptr<calling::CallBase> m_call;
    QString m_linkStyle;

private:
    void setupSoundSliders();
    void connectCallSignals();
    void disconnectCallSignals();
    void setEndCallMode(bool on);
    void updateCallTime();

    // Holds the id of a running timer, or 0 when none runs. timerEvent tells the two timers apart
    // by these ids.
    int m_callTimer = 0;
    int m_closeTimer = 0;
    // Held as a shared_ptr, so the rate request stays alive while the controller waits for its
    // response.
    std::shared_ptr<velmora_out::CallRateRequest> m_rateRequest;
    QString m_errorDetails;
    bool m_wasEstablished = false;
    bool m_userActed = false;
    // The user ended the bound call from this window.
    bool m_userHungUp = false;
    // The bound call went on to voicemail while not answered.
    bool m_sawVoicemail = false;
    // Kept next to m_connectedAvatar. The avatar is a QPointer, so it reads null if that object is
    // destroyed first.
    std::shared_ptr<shared::ContactBase> m_connectedContact;
    QPointer<QObject> m_connectedAvatar;
};

} // namespace desktop_ui
