// The strip of tabs under the pages of a tab window. The tabs keep the page
// order and share one width that shrinks with the bar down to a minimum;
// the tabs that do not fit move into an overflow menu behind a small
// drop-down button after the last tab that fits. While a tab is dragged
// over the bar, an empty gap opens where it would land and the other tabs
// slide aside.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QParallelAnimationGroup;
class QPushButton;

namespace desktop_ui {

class Notification;
class PrettyTab;
class TabAction;

class PrettyTabBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_TAB_WIDTH = 139;
    static constexpr int MINIMUM_TAB_WIDTH = 61;
    static constexpr int DROPDOWN_BUTTON_WIDTH = 13;
    static constexpr int DEFAULT_HEIGHT = 26;
    static constexpr int MENU_ITEM_HEIGHT = 20;
    static constexpr int ANIMATION_DURATION = 150;
    static constexpr const char* SPACE_NAME = "spaceWidget";

    explicit PrettyTabBar(QWidget* parent);
    ~PrettyTabBar() override;

    QSize sizeHint() const override;

    int count() const { return int(m_tabs.size()); }
    bool isIndexValid(int index) const { return index >= 0 && index < count(); }
    int getCurrentIndex() const { return m_currentIndex; }
    int getDropdownIndex() const { return m_dropdownIndex; }
    bool dropdownActive() const { return isIndexValid(m_dropdownIndex); }
    int visibleTabsCount() const;
    int getTabWidth() const { return m_tabWidth; }
    bool isDragging() const { return m_dragging; }

    PrettyTab* getCurrentTab() const { return getTabAt(m_currentIndex); }
    PrettyTab* getTabAt(int index) const;
    int getTabIndex(const QString& data) const;
    PrettyTab* getTab(const QString& data) const;
    PrettyTab* getTab(const QString& data, int& index) const;
    bool containsData(const QString& data) const { return getTabIndex(data) != -1; }
    QString getTabData(int index) const;
    QString getCurrentTabData() const { return getTabData(m_currentIndex); }
    QString getCurrentTabText() const;
    bool isTabVisible(const QString& data) const;
    int tabAtX(int x) const;
    QRect selectedRect() const;
    bool dragCurrentTab() const;

    void setText(const QString& data, const QString& text);
    void setIcon(const QString& data, const QString& path);
    void setMovieIcon(const QString& data, const QString& path);
    void startMovie(const QString& data);
    void stopMovie(const QString& data);
    void addToolTipText(const QString& data, const QString& text);
    void setDefaultIcon(const QString& path) { m_defaultIcon = path; }
    void setDefaultMovie(const QString& path) { m_defaultMovie = path; }
    QString getDefaultIcon() const { return m_defaultIcon; }
    QString getDefaultMovie() const { return m_defaultMovie; }

    void setSelected(int index, bool update);
    void setVisibleAndSelected(int index);

    void showNotification(const QString& data);
    void hideNotification(const QString& data);
    bool isDropDownNotificationOn() const;

    // The index of the new tab, or -1 when a tab has the data already. An
    // empty data string becomes "Tab" and a number shared by every bar.
    int addTab(const QString& text, const QString& data, int index);
    // Adds a copy of the tab; the tab itself is left untouched.
    int addTab(const PrettyTab* tab, int index);
    bool removeTab(const QString& data);

    void swapTab(int fromIndex, int toIndex);
    void moveTab(int fromIndex, int toIndex);

    void setDragging(bool dragging);
    void addSpace(int index);
    void clearSpace();
    bool hasSpace() const { return m_space != nullptr; }
    int spaceIndex() const;

    // The slide of the tabs around the gap from now on (for tests).
    static void setAnimationDuration(int ms);

Q_SIGNALS:
    void swapTabRequired(const int& fromIndex, const int& toIndex);
    void tabSelected();
    void closeTabRequired(QString data);

public Q_SLOTS:
    void onTabClicked();
    void onAnimationFinished();
    void prepareMenu();
    void onFirstDropDownTabClicked();
    void onMenuTriggered(QAction* action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // 0: before the drop-down or nothing hidden; 1: the last tab in the
    // bar; 2: in the overflow menu.
    int getDropdownPosition(int index) const;
    void initDropdownMenu();
    void updateTabWidth();
    void setTabsGeom();
    void calculateMenuSize();
    void checkDropDownNotification();
    int addTabImplementation(PrettyTab* tab, int index);
    void removeTabAt(int index);
    // The index of the tab marked selected, -1 when none is.
    int selectedIndex() const;
    void createSpaceWidget();
    void setSpaceAnimation();
    QParallelAnimationGroup* createAnimation();

    QList<PrettyTab*> m_tabs;
    QPushButton* m_dropDownButton = nullptr;
    TabAction* m_firstAction = nullptr;
    QMenu* m_menu = nullptr;
    int m_tabWidth = DEFAULT_TAB_WIDTH;
    int m_currentIndex = -1;
    int m_dropdownIndex = -1;
    QString m_defaultIcon;
    QString m_defaultMovie;
    PrettyTab* m_space = nullptr;
    bool m_animating = false;
    QParallelAnimationGroup* m_animation = nullptr;
    Notification* m_dropDownNotification = nullptr;
    bool m_dragging = false;
};

} // namespace desktop_ui
