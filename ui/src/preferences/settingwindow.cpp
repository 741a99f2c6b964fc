/*
 * Builds the preferences main window: a top tool bar of checkable page actions above a stacked
 * widget that holds every page plus an empty page. A page change runs startAnimation, which moves
 * the window's minimum and maximum height together toward the new height while the empty page
 * shows. When the maximum-height animation finishes, onChangePageAnimationFinished switches to the
 * target page and pins the size. A close is refused here: closeEvent ignores the event and hands
 * it out through notifySave.
 */
#include "ui/preferences/settingwindow.h"

#include "logging/logmanager.h"
#include "ui/accounts/communitieswidget.h"
#include "ui/linux/platform.h"
#include "ui/preferences/settingcallwidget.h"
#include "ui/preferences/settingchathistorywidget.h"
#include "ui/preferences/settingcontactlistwidget.h"
#include "ui/preferences/settinggeneralwidget.h"
#include "ui/preferences/settingtwitterwidget.h"
#include "ui/preferences/settingvoicewidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QStatusBar>
#include <cstdlib>

namespace desktop_ui {

namespace {

// Added to each page change's duration and shared by all windows; setAnimationExtraMs keeps it at
// zero or above.
int animationExtraMs = 50;

QAction* settingPageAction(QMainWindow* window, const char* name, const QString& icon, const QString& selectedIcon)
{
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    QIcon actionIcon(icon);
    // The second file is the icon for the selected mode; an empty name leaves only the normal
    // icon.
    if (!selectedIcon.isEmpty())
        actionIcon.addFile(selectedIcon, QSize(), QIcon::Selected, QIcon::Off);
    action->setIcon(actionIcon);
    return action;
}

template <typename Page>
Page* addSettingPage(QStackedWidget* stack, const char* name)
{
    auto* page = new Page(stack);
    page->setObjectName(QString::fromLatin1(name));
    stack->addWidget(page);
    return page;
}

QString settingWindowText(const char* text)
{
    return QCoreApplication::translate("SettingWindowClass", text);
}

} // namespace

void Ui_SettingWindowClass::setupUi(QMainWindow* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("SettingWindowClass"));
    window->resize(600, 550);
    // Width is fixed at 600, while the height may range from 0 to 550, the span the page
    // animations move through.
    window->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    window->setMinimumSize(600, 0);
    window->setMaximumSize(600, 550);
    window->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    window->setUnifiedTitleAndToolBarOnMac(false);

    actionAccounts = settingPageAction(window, "actionAccounts", QStringLiteral(":/settings/preferences_accounts.png"),
                                QStringLiteral(":/settings/application-32.png"));
    actionGeneral = settingPageAction(window, "actionGeneral", QStringLiteral(":/settings/preferences_general.png"),
                               QStringLiteral(":/textured_buttons/textured_button_normal.png"));
    actionContactList = settingPageAction(window, "actionContactList",
                                   QStringLiteral(":/settings/preferences_contact.png"), QString());
    actionCalls = settingPageAction(window, "actionCalls", QStringLiteral(":/settings/preferences_call.png"), QString());
    actionChats = settingPageAction(window, "actionChats", QStringLiteral(":/settings/preferences_chat.png"), QString());
    actionAudio = settingPageAction(window, "actionAudio", QStringLiteral(":/settings/preferences_audio.png"),
                             QStringLiteral(":/settings/application-32.png"));
    actionTwitter = settingPageAction(window, "actionTwitter", QStringLiteral(":/communities/twitter-community-32.png"),
                               QString());

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    gridLayout = new QGridLayout(centralWidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(centralWidget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    pageAccounts = addSettingPage<CommunitiesWidget>(stackedWidget, "pageAccounts");
    pageGeneral = addSettingPage<SettingGeneralWidget>(stackedWidget, "pageGeneral");
    pageContactList = addSettingPage<SettingContactListWidget>(stackedWidget, "pageContactList");
    pageCalls = addSettingPage<SettingCallWidget>(stackedWidget, "pageCalls");
    pageChats = addSettingPage<SettingChatHistoryWidget>(stackedWidget, "pageChats");
    pageVoice = addSettingPage<SettingVoiceWidget>(stackedWidget, "pageVoice");
    pageTwitter = addSettingPage<SettingTwitterWidget>(stackedWidget, "pageTwitter");
    // This page stays on screen while the height animates; the target page appears only once the
    // animation ends.
    pageEmty = addSettingPage<QWidget>(stackedWidget, "pageEmty");
    gridLayout->addWidget(stackedWidget, 0, 0, 1, 1);
    window->setCentralWidget(centralWidget);

    settingToolBar = new QToolBar(window);
    settingToolBar->setObjectName(QStringLiteral("settingToolBar"));
    settingToolBar->setMinimumSize(0, 0);
    // 16777215 is Qt's widget size limit, so only the height is capped, at 57.
    settingToolBar->setMaximumSize(16777215, 57);
    settingToolBar->setMovable(false);
    settingToolBar->setFloatable(false);
    settingToolBar->setAllowedAreas(Qt::TopToolBarArea);
    settingToolBar->setIconSize(QSize(32, 32));
    settingToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Right-clicks emit customContextMenuRequested instead of showing the main window's tool bar
    // menu; the slot connected to it shows nothing.
    settingToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    window->addToolBar(Qt::TopToolBarArea, settingToolBar);
    settingToolBar->addAction(actionAccounts);
    settingToolBar->addSeparator();
    settingToolBar->addAction(actionGeneral);
    settingToolBar->addAction(actionContactList);
    settingToolBar->addAction(actionCalls);
    settingToolBar->addAction(actionChats);
    settingToolBar->addAction(actionAudio);
    settingToolBar->addAction(actionTwitter);

    retranslateUi(window);
    // Index 0 is pageAccounts, the first page added.
    stackedWidget->setCurrentIndex(0);
}

void Ui_SettingWindowClass::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(settingWindowText("Velmora Preferences"));
    actionAccounts->setText(settingWindowText("Accounts"));
    actionGeneral->setText(settingWindowText("General"));
    actionGeneral->setIconText(settingWindowText("General"));
    actionContactList->setText(settingWindowText("Contact List"));
    actionContactList->setIconText(settingWindowText("Contact List"));
    actionContactList->setToolTip(settingWindowText("Contact List"));
    actionCalls->setText(settingWindowText("Calls"));
    actionCalls->setToolTip(settingWindowText("Calls"));
    actionChats->setText(settingWindowText("Chats"));
    actionChats->setToolTip(settingWindowText("Chats"));
    actionAudio->setText(settingWindowText("Audio"));
    actionAudio->setToolTip(settingWindowText("Audio"));
    actionTwitter->setText(settingWindowText("Twitter"));
    settingToolBar->setWindowTitle(QString());
}

SettingWindow::SettingWindow(QWidget* parent)
    : QMainWindow(parent)
{
    // The window is deleted once a close is accepted, and closeEvent leaves that choice to the
    // notifySave receiver.
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi(this);
    Platform::getInstance()->resetWindowIcon(this);
    Platform::getInstance()->setWindowShortcuts(this);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // Both animations drive this window's own height limits; moving the two together makes the
    // height follow them.
    m_minAnimation = new QPropertyAnimation(this, QByteArrayLiteral("minimumHeight"), this);
    m_maxAnimation = new QPropertyAnimation(this, QByteArrayLiteral("maximumHeight"), this);
    connect(settingToolBar, &QToolBar::customContextMenuRequested, this, &SettingWindow::onToolBarRequested);
    Platform::getInstance()->removeSizeGrip(this);
}

SettingWindow::~SettingWindow()
{
    LOG_ENTRY(MEMORY) << "~SettingWindow";
    // The group holds the animations while it lives: stop it and take them
    // back before deleting them.
    if (m_group) {
        m_group->stop();
        m_group->removeAnimation(m_minAnimation);
        m_group->removeAnimation(m_maxAnimation);
    }
    // Deleting these children before QObject's destructor runs takes them out of its child list,
    // so they are not deleted twice.
    delete m_minAnimation;
    delete m_maxAnimation;
}

void SettingWindow::setAnimationExtraMs(int milliseconds)
{
    // A value of -20 becomes 0, so a duration never falls below the height difference.
    animationExtraMs = milliseconds < 0 ? 0 : milliseconds;
}

void SettingWindow::startAnimation(int height, QWidget* nextWidget)
{
    if (!nextWidget) {
        LOG_ENTRY(ERROR) << "startAnimation" << " nextWidget is null ";
        return;
    }
    if (!m_minAnimation || !m_maxAnimation) {
        LOG_ENTRY(ERROR) << "startAnimation" << " animations are null ";
        return;
    }
    // A running change gives its animations back before they restart from
    // the present height towards the new page.
    if (m_group) {
        m_group->stop();
        m_group->removeAnimation(m_minAnimation);
        m_group->removeAnimation(m_maxAnimation);
        // KeepWhenStopped kept the old group alive, so it is scheduled for deletion here.
        m_group->deleteLater();
        m_group = nullptr;
    }
    // Dropping the connection first keeps the finish slot from being connected twice and so
    // running twice.
    disconnect(m_maxAnimation, &QAbstractAnimation::finished, this, &SettingWindow::onChangePageAnimationFinished);
    m_nextWidget = nextWidget;
    const int current = this->height();
    // The duration in ms grows with the distance: from 550 to 170 with the default 50 extra it is
    // 380 + 50 = 430 ms, and with no height change it is just 50.
    const int duration = std::abs(current - height) + animationExtraMs;
    m_minAnimation->setDuration(duration);
    m_minAnimation->setStartValue(current);
    m_minAnimation->setEndValue(height);
    // Only the minimum-height animation eases out; the maximum one keeps Qt's default linear
    // curve.
    m_minAnimation->setEasingCurve(QEasingCurve::OutSine);
    m_maxAnimation->setDuration(duration);
    m_maxAnimation->setStartValue(current);
    m_maxAnimation->setEndValue(height);
    connect(m_maxAnimation, &QAbstractAnimation::finished, this, &SettingWindow::onChangePageAnimationFinished);
    // A target that is already showing stays; otherwise the empty page shows until the animation
    // ends.
    if (stackedWidget->currentWidget() != nextWidget)
        stackedWidget->setCurrentWidget(pageEmty);
    m_group = new QParallelAnimationGroup(this);
    m_group->addAnimation(m_minAnimation);
    m_group->addAnimation(m_maxAnimation);
    // KeepWhenStopped keeps the group after it ends, so a later change or the destructor can still
    // take the animations back out of it.
    m_group->start(QAbstractAnimation::KeepWhenStopped);
}

void SettingWindow::onChangePageAnimationFinished()
{
    // Disconnected so a later finish of this animation, started some other way, does not switch
    // pages.
    disconnect(m_maxAnimation, &QAbstractAnimation::finished, this, &SettingWindow::onChangePageAnimationFinished);
    if (!m_nextWidget)
        return;
    stackedWidget->setCurrentWidget(m_nextWidget);
    // Pins the window at the height reached, so the new page's layout cannot resize it until the
    // next startAnimation moves the limits.
    setFixedSize(size());
    setMinimumHeight(height());
    setMaximumHeight(height());
}

// Does nothing, so a right-click on the tool bar opens no menu.
void SettingWindow::onToolBarRequested(QPoint)
{
}

void SettingWindow::closeEvent(QCloseEvent* event)
{
    // Refused first: the close goes on only if a notifySave receiver accepts the event before this
    // returns.
    event->ignore();
    Q_EMIT notifySave(event);
}

} // namespace desktop_ui
