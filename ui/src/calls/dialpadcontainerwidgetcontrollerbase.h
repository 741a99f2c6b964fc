// The logic of the main window's dial pad: keys and keyboard type the number
// (holding "0" at its start gives "+"), every digit, "*" and "#" goes out as a
// DTMF event, the number is checked and its per-minute rate looked up while
// paid calls are in use, Call starts the call through the call window
// manager, Save adds the number to the phone book, and the status line
// follows the call.
#pragma once

#include "calling/callbase.h"
#include "velmora_out/velmoraoutrequests.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QKeyEvent;
class QTimerEvent;

namespace desktop_ui {

class DialPadContainerWidget;

class DialPadContainerWidgetControllerBase : public QObject
{
    Q_OBJECT
public:
    // The intervals of the four timers, in milliseconds.
    struct Intervals {
        int zeroKey = 1000;
        int rateLookup = 500;
        int elapsedTime = 1000;
        int statusHide = 5000;
    };
    static void setIntervals(const Intervals& intervals);
    static Intervals intervals();

    // What the dial pad reaches outside itself; the tests put doubles here.
    struct Outside {
        // The main window's current view; the keyboard counts only in view 2.
        std::function<int()> currentView;
        // Starts a call to a number; true when it started.
        std::function<bool(const QString& number, const QString& name)> startSipCall;
        std::function<void(calling::CallBase::DTMFEvent)> sendDtmf;
        // Whether the phone book can take entries.
        std::function<bool()> phonebookAvailable;
    };
    static void setOutside(Outside outside);
    static void resetOutside();

    explicit DialPadContainerWidgetControllerBase(DialPadContainerWidget* panel);
    ~DialPadContainerWidgetControllerBase() override;

    void connectKeyPressSignals();

    // Read by the tests.
    bool isInCall() const { return m_inCall; }
    bool isRateRequestPending() const { return static_cast<bool>(m_rateRequest); }

public Q_SLOTS:
    void keyPressEvent(QKeyEvent* event);
    void numberPressed(int digit);
    void onZeroPressed();
    void onZeroReleased();
    void callPressed();
    void savePressed();
    void starPressed();
    void numberSignPressed();
    void onCallStatusUpdated(std::shared_ptr<calling::CallBase> call, int reason);
    virtual void onInfoClose();
    void clearNumber();
    void numberChanged();
    void onCallRateResponse(velmora_out::VelmoraOutResponseCodes code);
    virtual void velmoraOutChanged();
    void onPhonebookManagerStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    void connectSignals();
    void phoneNumberAdd(const QString& text);
    void backPressed();
    void showStatusMessage(const QString& text, bool error);
    void hideCallStatus();
    void disableButtons(bool disable);
    void setInCall(bool inCall);
    void enableOnlyDTMFButtons(bool enable);
    void updateCallStatus();

    DialPadContainerWidget* widget() const { return m_widget; }

private:
    void killTimerField(int& id);
    void sendDtmf(int code);
    bool phonebookAvailable() const;

    calling::CallBase::CallState m_callState = calling::CallBase::Released;
    int m_statusHideTimer = 0;
    int m_elapsedTimer = 0;
    int m_zeroKeyTimer = 0;
    bool m_inCall = false;
    int m_rateTimer = 0;
    bool m_incoming = false;
    DialPadContainerWidget* m_widget = nullptr;
    std::shared_ptr<velmora_out::CallRateRequest> m_rateRequest;
    QDateTime m_initiated;
};

} // namespace desktop_ui
