/*
 * Keeps the chat window's tabs in page order and gives them one shared width. When even the
 * minimum width does not fit, the tabs after m_dropdownIndex are hidden and listed in a menu
 * behind a drop-down button. Clicks, menu picks and notifications end up in setSelected or in
 * swapTabRequired, and the window must exchange the pages and tabs at once before the bar selects
 * the swapped tab. While a tab is dragged, the current tab is hidden and a hidden gap tab moves
 * through the list. The other tabs slide to make room, and each change of the list or width ends
 * in updateTabWidth, which lays the tabs out again.
 */
#include "ui/chat/prettytabbar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

#include "logging/logmanager.h"
#include "ui/chat/notification.h"
#include "ui/chat/prettytab.h"
#include "ui/chat/tabaction.h"

namespace desktop_ui {

namespace {

// The y of the line along which tabAtX looks for a tab.
constexpr int DEFAULT_Y = 6;
// The menu's width and the room its frame takes around the entry list.
constexpr int MENU_WIDTH = 143;
// Added to the menu's list height: e.g. three entries give 3 * 20 + 12 = 72 pixels.
constexpr int MENU_FRAME_HEIGHT = 12;
// The list inside the menu is this much shorter than the menu itself.
constexpr int MENU_LIST_INSET = 6;
// The menu never grows past this height, however many tabs are hidden.
constexpr int MENU_MAXIMUM_HEIGHT = 600;

// The running number of the tabs added without a data string, shared by
// every bar of the process.
int g_tabNumber = 0;
// Shared by every bar; changed only through setAnimationDuration.
int g_animationDuration = PrettyTabBar::ANIMATION_DURATION;

} // namespace

PrettyTabBar::PrettyTabBar(QWidget* parent)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "PrettyTabBar";
    m_dropDownButton = new QPushButton(this);
    m_dropDownButton->setObjectName(QStringLiteral("dropDownButton"));
    m_dropDownButton->setFocusPolicy(Qt::NoFocus);
    // Its width is taken from the bar's before it is first placed.
    m_dropDownButton->resize(DROPDOWN_BUTTON_WIDTH, DEFAULT_HEIGHT);
    // Shown only by setTabsGeom, once some tabs do not fit.
    m_dropDownButton->hide();
    initDropdownMenu();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

PrettyTabBar::~PrettyTabBar()
{
    LOG_ENTRY(MEMORY) << "~PrettyTabBar";
    // The group has no Qt parent, so the bar frees it itself.
    if (m_animation) {
        m_animation->stop();
        delete m_animation;
    }
}

void PrettyTabBar::setAnimationDuration(int ms)
{
    // A zero or negative value restores the 150 ms default.
    g_animationDuration = ms > 0 ? ms : ANIMATION_DURATION;
}

void PrettyTabBar::initDropdownMenu()
{
    // The menu and its single list action are children of the button and go away with it.
    m_menu = new QMenu(m_dropDownButton);
    m_firstAction = new TabAction(m_dropDownButton);
    m_menu->addAction(m_firstAction);
    connect(m_firstAction, &TabAction::notifyFirstTabClicked, this, &PrettyTabBar::onFirstDropDownTabClicked);
    // The list is filled just before each opening, so it always follows the current order.
    connect(m_menu, &QMenu::aboutToShow, this, &PrettyTabBar::prepareMenu);
    connect(m_menu, &QMenu::triggered, this, &PrettyTabBar::onMenuTriggered);
    m_dropDownButton->setMenu(m_menu);
    m_dropDownNotification = new Notification(m_dropDownButton);
}

QSize PrettyTabBar::sizeHint() const
{
    // Only the height is fixed; the width follows whatever the layout gives the bar.
    return QSize(width(), DEFAULT_HEIGHT);
}

void PrettyTabBar::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Drawing PE_Widget through the style lets the style sheet paint the plain QWidget subclass.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void PrettyTabBar::resizeEvent(QResizeEvent* event)
{
    // Widths are worked out from the new size before the base class handles the event.
    updateTabWidth();
    QWidget::resizeEvent(event);
}

// ------------------------------------------------------------------ queries

int PrettyTabBar::visibleTabsCount() const
{
    // While the drop-down is active, only indexes 0 to m_dropdownIndex stand in the bar.
    return dropdownActive() ? m_dropdownIndex + 1 : count();
}

PrettyTab* PrettyTabBar::getTabAt(int index) const
{
    return isIndexValid(index) ? m_tabs.at(index) : nullptr;
}

int PrettyTabBar::getTabIndex(const QString& data) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_tabs.at(i)->getData() == data)
            return i;
    }
    return -1;
}

PrettyTab* PrettyTabBar::getTab(const QString& data) const
{
    return getTabAt(getTabIndex(data));
}

PrettyTab* PrettyTabBar::getTab(const QString& data, int& index) const
{
    // index is -1 when no tab has the data, and the return value is then null.
    index = getTabIndex(data);
    return getTabAt(index);
}

QString PrettyTabBar::getTabData(int index) const
{
    const PrettyTab* tab = getTabAt(index);
    return tab ? tab->getData() : QString();
}

QString PrettyTabBar::getCurrentTabText() const
{
    const PrettyTab* tab = getCurrentTab();
    return tab ? tab->getText() : QString();
}

bool PrettyTabBar::isTabVisible(const QString& data) const
{
    const PrettyTab* tab = getTab(data);
    return tab && tab->isVisible();
}

int PrettyTabBar::tabAtX(int x) const
{
    const QPoint point(x, DEFAULT_Y);
    for (int i = 0; i < count(); ++i) {
        const PrettyTab* tab = m_tabs.at(i);
        // A tab of the overflow has the geometry of its place in the menu,
        // or a stale one from the bar.
        if (!tab->isTabHidden() && tab->geometry().contains(point))
            return i;
    }
    return -1;
}

QRect PrettyTabBar::selectedRect() const
{
    const PrettyTab* tab = getCurrentTab();
    return tab ? tab->geometry() : QRect();
}

bool PrettyTabBar::dragCurrentTab() const
{
    // Refused while a drag is already running, while the menu is open, or with no tabs.
    if (m_dragging || (m_menu && m_menu->isVisible()) || m_tabs.isEmpty())
        return false;
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    // Only tabs standing in the bar count, never those listed in the menu.
    const int last = dropdownActive() ? m_dropdownIndex : count() - 1;
    for (int i = 0; i <= last; ++i) {
        if (m_tabs.at(i)->geometry().contains(cursor))
            return true;
    }
    return false;
}

int PrettyTabBar::getDropdownPosition(int index) const
{
    if (!dropdownActive() || index < m_dropdownIndex)
        return 0;
    // e.g. with m_dropdownIndex 5: indexes 0 to 4 give 0, index 5 gives 1, and 6 and up give 2.
    return index == m_dropdownIndex ? 1 : 2;
}

int PrettyTabBar::spaceIndex() const
{
    // -1 when there is no gap; the gap counts as an index in m_tabs.
    return m_space ? int(m_tabs.indexOf(m_space)) : -1;
}

int PrettyTabBar::selectedIndex() const
{
    for (int i = 0; i < count(); ++i) {
        if (m_tabs.at(i)->isSelected())
            return i;
    }
    return -1;
}

// ---------------------------------------------------------- decorations

void PrettyTabBar::setText(const QString& data, const QString& text)
{
    if (PrettyTab* tab = getTab(data))
        tab->setText(text);
}

void PrettyTabBar::setIcon(const QString& data, const QString& path)
{
    if (PrettyTab* tab = getTab(data))
        tab->setIcon(path);
}

void PrettyTabBar::setMovieIcon(const QString& data, const QString& path)
{
    if (PrettyTab* tab = getTab(data))
        tab->setMovie(path);
}

void PrettyTabBar::startMovie(const QString& data)
{
    if (PrettyTab* tab = getTab(data))
        tab->startMovie();
}

void PrettyTabBar::stopMovie(const QString& data)
{
    if (PrettyTab* tab = getTab(data))
        tab->stopMovie();
}

void PrettyTabBar::addToolTipText(const QString& data, const QString& text)
{
    if (PrettyTab* tab = getTab(data))
        tab->setToolTip(text);
}

// ------------------------------------------------------- width and layout

void PrettyTabBar::updateTabWidth()
{
    const int barWidth = width();
    // The dragged tab takes no room; the gap counts as a tab.
    const int tabs = m_dragging ? count() - 1 : count();
    int tabWidth = DEFAULT_TAB_WIDTH;
    // The width shrinks only when the tabs at full width are wider than the bar: e.g. 400 pixels
    // for 5 tabs gives 80 each.
    if (tabs > 0 && barWidth < tabs * DEFAULT_TAB_WIDTH)
        tabWidth = barWidth / tabs;
    // A share of 60 pixels or less is raised back to 61; the drop-down check below then decides
    // what still fits.
    if (tabWidth <= MINIMUM_TAB_WIDTH - 1)
        tabWidth = MINIMUM_TAB_WIDTH;
    // At least one tab always stands in the bar, however narrow it is.
    const int fitting = std::max(1, barWidth / MINIMUM_TAB_WIDTH);
    if (fitting < tabs) {
        // While dragging, one more index stays in the bar to make up for the dragged tab, which
        // setTabsGeom lays out in no place.
        m_dropdownIndex = m_dragging ? fitting : fitting - 1;
        // e.g. 400 pixels and 8 tabs: 6 fit, indexes 0 to 5 stay, and each is (400 - 13) / 6 = 64
        // wide, leaving room for the button.
        tabWidth = std::max(0, (barWidth - m_dropDownButton->width()) / fitting);
    } else {
        m_dropdownIndex = -1;
        m_dropDownButton->hide();
    }
    m_tabWidth = tabWidth;
    setTabsGeom();
}

void PrettyTabBar::setTabsGeom()
{
    if (m_tabs.isEmpty())
        return;
    const int barHeight = height();
    int x = 0;
    for (int i = 0; i < count(); ++i) {
        PrettyTab* tab = m_tabs.at(i);
        // Hidden tabs take no place in the bar; the button goes where the first of them would have
        // started.
        if (getDropdownPosition(i) == 2) {
            tab->setTabHidden(true);
            if (i == m_dropdownIndex + 1) {
                m_dropDownButton->setGeometry(x, 0, DROPDOWN_BUTTON_WIDTH, barHeight);
                m_dropDownButton->show();
                x += DROPDOWN_BUTTON_WIDTH;
            }
        } else if (!tab->isDragging()) {
            // A tab coming back from the menu's list is taken back from it here before it is
            // placed.
            if (tab->parentWidget() != this)
                tab->setParent(this);
            tab->setGeometry(x, 0, m_tabWidth, barHeight);
            tab->setTabHidden(false);
            x += m_tabWidth;
        }
    }
    update();
    if (!m_dropDownButton->isHidden())
        calculateMenuSize();
}

void PrettyTabBar::calculateMenuSize()
{
    // The count includes the tab at m_dropdownIndex, which the list shows as its first entry.
    int menuHeight = (count() - m_dropdownIndex) * MENU_ITEM_HEIGHT + MENU_FRAME_HEIGHT;
    menuHeight = std::min(menuHeight, MENU_MAXIMUM_HEIGHT);
    // Also kept within the primary screen's usable height.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        menuHeight = std::min(menuHeight, screen->availableGeometry().height());
    m_menu->setFixedSize(MENU_WIDTH, menuHeight);
    m_firstAction->setSize(DEFAULT_TAB_WIDTH, menuHeight - MENU_LIST_INSET);
}

void PrettyTabBar::prepareMenu()
{
    if (!m_menu || !m_dropDownButton || !dropdownActive())
        return;
    // The list is filled again from the bar's order: the tabs shown there
    // before leave it, the hidden ones come in once each.
    for (PrettyTab* tab : std::as_const(m_tabs))
        m_firstAction->removeWidget(tab);
    m_firstAction->setActiveTab(QString());
    m_firstAction->setFirstTabData(m_tabs.at(m_dropdownIndex));
    for (int i = m_dropdownIndex + 1; i < count(); ++i) {
        PrettyTab* tab = m_tabs.at(i);
        if (tab == m_space)
            continue;
        // Given the menu entry's size, not the bar's tab width.
        tab->resize(DEFAULT_TAB_WIDTH, MENU_ITEM_HEIGHT);
        m_firstAction->addWidget(tab);
    }
    calculateMenuSize();
}

// --------------------------------------------------------------- selection

void PrettyTabBar::setSelected(int index, bool update)
{
    if (!isIndexValid(index))
        return;
    // Clears every mark first, so exactly one tab is marked selected afterwards.
    for (PrettyTab* tab : std::as_const(m_tabs)) {
        if (tab->isSelected())
            tab->setSelected(false);
    }
    m_tabs.at(index)->setSelected(true);
    m_currentIndex = index;
    // The layout is redone only on request; tabSelected is emitted in both cases, even when the
    // index does not change.
    if (update)
        updateTabWidth();
    Q_EMIT tabSelected();
}

void PrettyTabBar::setVisibleAndSelected(int index)
{
    if (!isIndexValid(index))
        return;
    // A tab from the menu must first be brought into the bar: e.g. m_dropdownIndex 5 and index 7
    // emit swapTabRequired(7, 5), then index 5 is selected.
    if (getDropdownPosition(index) == 2) {
        // The window answers at once by exchanging the two pages and tabs.
        const int last = m_dropdownIndex;
        Q_EMIT swapTabRequired(index, last);
        setSelected(last, true);
    } else {
        setSelected(index, true);
    }
}

void PrettyTabBar::onTabClicked()
{
    auto* tab = qobject_cast<PrettyTab*>(sender());
    if (!tab)
        return;
    if (tab->isTabHidden()) {
        // Pressed inside the overflow menu: the menu triggers the action
        // when the button is released over it.
        m_firstAction->setActiveTab(tab->getData());
        return;
    }
    const int index = int(m_tabs.indexOf(tab));
    // A press on the tab that is already current changes nothing.
    if (index != m_currentIndex)
        setVisibleAndSelected(index);
}

void PrettyTabBar::onMenuTriggered(QAction* action)
{
    // Only the list action counts, and only after a tab in the list has been pressed.
    if (action != m_firstAction || m_firstAction->activeTab().isEmpty())
        return;
    const int index = getTabIndex(m_firstAction->activeTab());
    if (index == -1)
        return;
    setVisibleAndSelected(index);
    // Recomputed because the tab now brought into the bar may have been the one blinking.
    if (m_dropDownNotification->isNotificationOn())
        checkDropDownNotification();
}

void PrettyTabBar::onFirstDropDownTabClicked()
{
    // The list's first entry stands for the last tab in the bar, which needs no swap.
    if (dropdownActive())
        setSelected(m_dropdownIndex, true);
}

// ----------------------------------------------------------- notifications

void PrettyTabBar::showNotification(const QString& data)
{
    int index = -1;
    PrettyTab* tab = getTab(data, index);
    if (!tab)
        return;
    tab->showNotification(true);
    // A tab standing in the bar shows its own blinking and needs nothing more.
    if (getDropdownPosition(index) != 2)
        return;
    // In the active window a blinking hidden tab is swapped into the last bar place, unless that
    // place holds the selected tab.
    if (window()->isActiveWindow() && m_currentIndex != m_dropdownIndex)
        Q_EMIT swapTabRequired(index, m_dropdownIndex);
    checkDropDownNotification();
}

void PrettyTabBar::hideNotification(const QString& data)
{
    int index = -1;
    PrettyTab* tab = getTab(data, index);
    if (!tab)
        return;
    tab->showNotification(false);
    // Only a tab in the menu can change whether the drop-down button blinks.
    if (getDropdownPosition(index) == 2)
        checkDropDownNotification();
}

bool PrettyTabBar::isDropDownNotificationOn() const
{
    return m_dropDownNotification->isNotificationOn();
}

void PrettyTabBar::checkDropDownNotification()
{
    bool hiddenTabBlinks = false;
    if (dropdownActive()) {
        // Stops at the first hidden tab that blinks.
        for (int i = m_dropdownIndex + 1; i < count() && !hiddenTabBlinks; ++i)
            hiddenTabBlinks = m_tabs.at(i)->isNotificationOn();
    }
    m_dropDownNotification->setNotification(hiddenTabBlinks);
}

// --------------------------------------------------------- adding, removing

int PrettyTabBar::addTab(const QString& text, const QString& data, int index)
{
    // The counter moves on even when the resulting key is refused as a duplicate.
    const QString key = data.isEmpty() ? QStringLiteral("Tab%1").arg(g_tabNumber++) : data;
    if (containsData(key)) {
        LOG_ENTRY(ERROR) << "Duplicated tab " << key;
        return -1;
    }
    // The new tab gets the bar's default icon and animation.
    return addTabImplementation(new PrettyTab(this, text, key, m_defaultIcon, m_defaultMovie), index);
}

int PrettyTabBar::addTab(const PrettyTab* tab, int index)
{
    if (!tab)
        return -1;
    if (containsData(tab->getData())) {
        LOG_ENTRY(ERROR) << "Duplicated tab " << tab->getData();
        return -1;
    }
    // The bar owns the new copy; the caller keeps the original.
    return addTabImplementation(new PrettyTab(this, *tab), index);
}

int PrettyTabBar::addTabImplementation(PrettyTab* tab, int index)
{
    // An index out of range, such as -1, appends the tab.
    if (index < 0 || index > count())
        m_tabs.append(tab);
    else
        m_tabs.insert(index, tab);
    connect(tab, &PrettyTab::clicked, this, &PrettyTabBar::onTabClicked);
    connect(tab, &PrettyTab::closeButtonClicked, this, &PrettyTabBar::closeTabRequired);
    // The first tab of an empty bar is selected at once.
    if (count() == 1) {
        tab->setSelected(true);
        m_currentIndex = 0;
    } else {
        // A tab inserted before the selected one moves it right.
        const int selected = selectedIndex();
        if (selected != -1)
            m_currentIndex = selected;
    }
    tab->show();
    updateTabWidth();
    // Looked up after the layout, whose work leaves the list order as it is.
    return int(m_tabs.indexOf(tab));
}

bool PrettyTabBar::removeTab(const QString& data)
{
    const int index = getTabIndex(data);
    if (index == -1)
        return false;
    removeTabAt(index);
    return true;
}

void PrettyTabBar::removeTabAt(int index)
{
    // Expects a valid index; no bounds check is made here.
    PrettyTab* tab = m_tabs.takeAt(index);
    const bool wasSelected = tab->isSelected();
    tab->hide();
    // A tab of the overflow may sit in the menu's list.
    if (tab->parentWidget() != this)
        tab->setParent(this);
    disconnect(tab, nullptr, this, nullptr);
    // It may be the sender of the close request being handled.
    tab->deleteLater();
    if (m_tabs.isEmpty()) {
        m_currentIndex = -1;
        updateTabWidth();
        m_dropDownButton->hide();
        return;
    }
    if (wasSelected) {
        // Removing the selected tab selects its left neighbour: e.g. removing 3 selects 2, while
        // removing 0 selects the new tab 0.
        setSelected(index > 0 ? index - 1 : 0, true);
        return;
    }
    // Removing a tab to the left of the selected one shifts it, so m_currentIndex is corrected.
    const int selected = selectedIndex();
    if (selected != -1 && selected != m_currentIndex)
        setSelected(selected, false);
    updateTabWidth();
}

// ------------------------------------------------------- exchanging, moving

void PrettyTabBar::swapTab(int fromIndex, int toIndex)
{
    if (!isIndexValid(fromIndex) || !isIndexValid(toIndex))
        return;
    m_tabs.swapItemsAt(fromIndex, toIndex);
    // The tab now at toIndex may come from the menu at entry size, so it gets the bar's tab size
    // back.
    m_tabs.at(toIndex)->resize(m_tabWidth, height());
    setTabsGeom();
}

void PrettyTabBar::moveTab(int fromIndex, int toIndex)
{
    if (!isIndexValid(fromIndex) || !isIndexValid(toIndex))
        return;
    m_tabs.move(fromIndex, toIndex);
    // The current index follows the moved tab, or else follows the marked tab as it shifts.
    if (fromIndex == m_currentIndex)
        setSelected(toIndex, false);
    else if (selectedIndex() != -1)
        m_currentIndex = selectedIndex();
    updateTabWidth();
}

// -------------------------------------------------------- dragging and gap

void PrettyTabBar::setDragging(bool dragging)
{
    m_dragging = dragging;
    if (dragging) {
        // Only the current tab is dragged; it hides, and the gap shows where it would land.
        if (PrettyTab* tab = getCurrentTab())
            tab->setDragging(true);
    } else {
        clearSpace();
        for (PrettyTab* tab : std::as_const(m_tabs))
            tab->setDragging(false);
    }
    updateTabWidth();
}

void PrettyTabBar::addSpace(int index)
{
    // With no valid place, or while tabs are still sliding, a gap is only made sure to exist, at
    // the end.
    if (!isIndexValid(index) || m_animating) {
        if (!m_space) {
            createSpaceWidget();
            m_tabs.append(m_space);
        }
        return;
    }
    const int at = spaceIndex();
    if (m_space && at == index)
        return;
    // Moving an existing gap slides the tabs; the full layout follows when the slide ends.
    if (m_space) {
        m_tabs.move(at, index);
        setSpaceAnimation();
        return;
    }
    createSpaceWidget();
    m_tabs.append(m_space);
    // A new gap is placed at once, without sliding.
    m_tabs.move(count() - 1, index);
    updateTabWidth();
}

void PrettyTabBar::createSpaceWidget()
{
    // Carries SPACE_NAME as its data and starts hidden, so its place in the row shows as empty.
    m_space = new PrettyTab(this, QString(), QString::fromLatin1(SPACE_NAME), QString(), QString());
    m_space->setGeometry(selectedRect());
    m_space->hide();
}

void PrettyTabBar::clearSpace()
{
    if (m_space) {
        PrettyTab* space = m_space;
        // Cleared first, so hasSpace is already false while the gap is taken out of the list.
        m_space = nullptr;
        const int at = int(m_tabs.indexOf(space));
        if (at != -1)
            removeTabAt(at);
        delete space;
    }
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    m_animating = false;
    updateTabWidth();
}

void PrettyTabBar::setSpaceAnimation()
{
    // Only one slide runs at a time; moves of the gap during it are handled by addSpace.
    if (m_tabs.isEmpty() || !m_space || m_animating)
        return;
    m_animating = true;
    m_animation = createAnimation();
    connect(m_animation, &QAbstractAnimation::finished, this, &PrettyTabBar::onAnimationFinished);
    m_animation->start();
}

QParallelAnimationGroup* PrettyTabBar::createAnimation()
{
    const int barHeight = height();
    auto* group = new QParallelAnimationGroup;
    int x = 0;
    // Gives each visible tab its final x in list order, counting the gap as a tab of m_tabWidth.
    for (PrettyTab* tab : std::as_const(m_tabs)) {
        if (tab->isTabHidden())
            continue;
        if (tab == m_space) {
            x += m_tabWidth;
            continue;
        }
        if (tab->isDragging())
            continue;
        // Only tabs that are not yet in their final place get a slide.
        if (tab->x() != x) {
            auto* slide = new QPropertyAnimation(tab, "geometry", group);
            slide->setDuration(g_animationDuration);
            slide->setStartValue(QRect(tab->x(), 0, m_tabWidth, barHeight));
            slide->setEndValue(QRect(x, 0, m_tabWidth, barHeight));
            group->addAnimation(slide);
        }
        x += m_tabWidth;
    }
    // The drop-down button slides along so it stays just after the last tab in the bar.
    if (dropdownActive() && m_dropDownButton->x() != x) {
        auto* slide = new QPropertyAnimation(m_dropDownButton, "geometry", group);
        slide->setStartValue(QRect(m_dropDownButton->x(), 0, DROPDOWN_BUTTON_WIDTH, barHeight));
        slide->setEndValue(QRect(x, 0, DROPDOWN_BUTTON_WIDTH, barHeight));
        group->addAnimation(slide);
    }
    // The caller owns the group; it is freed after it finishes, or by clearSpace or the
    // destructor.
    return group;
}

void PrettyTabBar::onAnimationFinished()
{
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    m_animating = false;
    // A full layout follows the slide so the final places match what updateTabWidth works out.
    updateTabWidth();
}

} // namespace desktop_ui
