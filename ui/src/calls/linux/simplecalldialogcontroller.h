// The call window's desktop controller: the window's flags and title, the
// tray's attention for an incoming call, the rate text of paid calls and
// the audio-settings button.
#pragma once

#include "ui/calls/simplecalldialogcontrollerbase.h"

namespace desktop_ui {

class SimpleCallDialogController : public SimpleCallDialogControllerBase
{
    Q_OBJECT
public:
    explicit SimpleCallDialogController(SimpleCallDialog* view);
    ~SimpleCallDialogController() override;

    bool setCall(std::shared_ptr<calling::CallBase> call) override;

    bool isDockBouncing() const { return m_dockBouncing; }
    bool isAttentionPending() const { return m_attentionPending; }
    void setAttentionPending(bool pending) { m_attentionPending = pending; }

public Q_SLOTS:
    void onWindowFocused();
    void onWindowFocusedOut();
    void updateCallInterface() override;

protected:
    void showIncomingEvent() override;
    void setFreeCall(bool free) override;
    void connectUiSignals() override;
    void setErrorStatus(bool error) override;
    void setTitle() override;
    void showAudioLink(const QString& text) override;
    void showlblStatus(bool show) override;
    QString getCallRateText() override;
    void setCallQualityPixmap(calling::CallBase::CallQuality quality) override;

private:
    void stopDockBounce();

    bool m_dockBouncing = false;
    bool m_attentionPending = false;
};

} // namespace desktop_ui
