// Whether a chat window waits for the user after a message arrived while
// the user looked elsewhere. The window controllers set and clear the two
// flags; the chat-window registry keeps a stack of controllers that wait and
// shows the most recent one when the user brings the application forward.
#pragma once

namespace desktop_ui {

class NeedingAttentionDialogController
{
public:
    NeedingAttentionDialogController();
    virtual ~NeedingAttentionDialogController();

    // Shows the chat window, bringing it to the front when activate is set.
    virtual void ShowDialog(bool activate) = 0;

    void setNeedsAttention(bool value) { m_needsAttention = value; }
    void setActiveNeedsAttention(bool value) { m_activeNeedsAttention = value; }
    bool isNeedsAttention() const { return m_needsAttention; }
    bool isActiveNeedsAttention() const { return m_activeNeedsAttention; }
    bool checkForAttention() const { return m_needsAttention || m_activeNeedsAttention; }

private:
    bool m_needsAttention = false;
    bool m_activeNeedsAttention = false;
};

} // namespace desktop_ui
