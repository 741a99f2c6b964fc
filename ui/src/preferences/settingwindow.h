// The preferences window: one page at a time under a tool bar of page
// buttons. Switching pages animates the window's height; closing asks the
// controller to save (the close event arrives ignored until it accepts).
#pragma once

#include <QAction>
#include <QGridLayout>
#include <QMainWindow>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QStackedWidget>
#include <QToolBar>

class QPropertyAnimation;

namespace desktop_ui {

class CommunitiesWidget;
class SettingGeneralWidget;
class SettingContactListWidget;
class SettingCallWidget;
class SettingChatHistoryWidget;
class SettingVoiceWidget;
class SettingTwitterWidget;

// The form of the window: the stack of pages and the tool bar's actions.
class Ui_SettingWindowClass
{
public:
    QAction* actionAccounts = nullptr;
    QAction* actionGeneral = nullptr;
    QAction* actionContactList = nullptr;
    QAction* actionCalls = nullptr;
    QAction* actionChats = nullptr;
    QAction* actionAudio = nullptr;
    QAction* actionTwitter = nullptr;
    QWidget* centralWidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    CommunitiesWidget* pageAccounts = nullptr;
    SettingGeneralWidget* pageGeneral = nullptr;
    SettingContactListWidget* pageContactList = nullptr;
    SettingCallWidget* pageCalls = nullptr;
    SettingChatHistoryWidget* pageChats = nullptr;
    SettingVoiceWidget* pageVoice = nullptr;
    SettingTwitterWidget* pageTwitter = nullptr;
    QWidget* pageEmty = nullptr;
    QToolBar* settingToolBar = nullptr;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};

class SettingWindow : public QMainWindow, public Ui_SettingWindowClass
{
    Q_OBJECT
public:
    explicit SettingWindow(QWidget* parent);
    ~SettingWindow() override;

    // Animates the window to height, then shows nextWidget.
    void startAnimation(int height, QWidget* nextWidget);
    // The length of a page change is |height difference| + extra ms
    // (50 unless a test changes it).
    static void setAnimationExtraMs(int milliseconds);

    QPropertyAnimation* minimumHeightAnimation() const { return m_minAnimation; }
    QPropertyAnimation* maximumHeightAnimation() const { return m_maxAnimation; }
    QParallelAnimationGroup* animationGroup() const { return m_group; }

Q_SIGNALS:
    void notifySave(QCloseEvent* event);

public Q_SLOTS:
    void onChangePageAnimationFinished();
    void onToolBarRequested(QPoint point);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPropertyAnimation* m_minAnimation = nullptr;
    QPropertyAnimation* m_maxAnimation = nullptr;
    QPointer<QParallelAnimationGroup> m_group;
    QWidget* m_nextWidget = nullptr;
};

} // namespace desktop_ui
