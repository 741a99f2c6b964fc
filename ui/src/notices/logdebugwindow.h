// The log window: the XMPP traffic and, on request, the peer-to-peer
// entries of the log as they are written, for diagnosis on a user's
// machine, and the command processor's long-log value. It adds the log
// manager's traffic sinks and shows what they print; closing it in any way
// disconnects and removes the sinks it added. The view keeps the last
// maximumBlocks blocks only.
#pragma once

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_LogDebugWindowClass
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QCheckBox* chkXMPPLog = nullptr;
    QCheckBox* chkP2PLog = nullptr;
    QTextBrowser* txtDebugMessage = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QCheckBox* chkFullLog = nullptr;
    QSpinBox* sbxLevel = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnClose = nullptr;

    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);
};

namespace Ui {
class LogDebugWindowClass : public Ui_LogDebugWindowClass
{
};
} // namespace Ui

QT_END_NAMESPACE

namespace desktop_ui {

class LogDebugWindow : public QWidget, public Ui::LogDebugWindowClass
{
    Q_OBJECT
public:
    explicit LogDebugWindow(QWidget* parent);
    ~LogDebugWindow() override;

    // Blocks (lines) the view keeps; older ones are dropped.
    static constexpr int maximumBlocks = 5000;

Q_SIGNALS:
    // The window closed (it is deleted next).
    void closed();

public Q_SLOTS:
    void on_btnClose_clicked();
    void on_btnClear_clicked();
    void on_chkFullLog_stateChanged(int state);
    void on_chkXMPPLog_stateChanged(int state);
    void on_chkP2PLog_stateChanged(int state);
    void on_sbxLevel_valueChanged(int value);
    void onMessage(QString message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addXmppSink();
    void removeXmppSink();
    void addP2PSink();
    void removeP2PSink();

    bool m_xmppSinkAdded = false;
    bool m_p2pSinkAdded = false;
    bool m_closed = false;
};

} // namespace desktop_ui
