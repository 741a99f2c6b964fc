// A window of pages with a tab bar below them. Each page is any widget; its
// tab is keyed by a data string (for chats the contact's bare address), and
// every operation and signal of the window uses that key. The window never
// owns its pages: closing it or removing a tab leaves the page without a
// parent for its owner to keep or delete. A tab can be dragged to another
// place in the bar, into another tab window, or out of every window, which
// makes a new tab window for it under the cursor.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QString>
#include <QWidget>

class QDrag;
class QStackedWidget;
class QVBoxLayout;

namespace desktop_ui {

class PrettyTab;
class PrettyTabBar;

class PrettyTabWidget : public QWidget
{
    Q_OBJECT
public:
    // The MIME type of a dragged tab; the receiving window finds the tab
    // through the drag's source window, not through the payload.
    static constexpr const char* MIME_FORMAT = "text/pretty-tab";

    explicit PrettyTabWidget(QWidget* parent = nullptr);
    // The window made for a tab dragged out of `source`.
    PrettyTabWidget(const PrettyTabWidget& source, QWidget* page, PrettyTab* tab);
    ~PrettyTabWidget() override;

    int addTab(QWidget* page, const QString& text, const QString& data, int index = -1);
    int addTab(QWidget* page, PrettyTab* tab, int index = -1);

    int getTabCount() const;
    int openedTabs() const { return getTabCount(); }
    int getCurrentTabIndex() const;
    QString getCurrentTabData() const;
    QString getCurrentTabText() const;
    int getTabIndex(const QString& data) const;
    QString getTabData(int index) const;
    bool isTabVisible(const QString& data) const;
    bool isTabVisible(int index) const { return isTabVisible(getTabData(index)); }
    bool containsData(const QString& data) const;
    QWidget* getCurrentPage() const;
    QWidget* getPage(int index) const;
    PrettyTabBar* tabBar() const { return m_tabBar; }

    void setIcon(const QString& data, const QString& path);
    void setIcon(int index, const QString& path) { setIcon(getTabData(index), path); }
    void setMovieIcon(const QString& data, const QString& path);
    void setMovieIcon(int index, const QString& path) { setMovieIcon(getTabData(index), path); }
    void startMovie(const QString& data);
    void startMovie(int index) { startMovie(getTabData(index)); }
    void stopMovie(const QString& data);
    void stopMovie(int index) { stopMovie(getTabData(index)); }
    void addToolTipText(const QString& data, const QString& text);
    void addToolTipText(int index, const QString& text) { addToolTipText(getTabData(index), text); }
    void showNotification(const QString& data);
    void showNotification(int index) { showNotification(getTabData(index)); }
    void hideNotification(const QString& data);
    void hideNotification(int index) { hideNotification(getTabData(index)); }
    void setText(const QString& data, const QString& text);
    void setText(int index, const QString& text) { setText(getTabData(index), text); }
    void setDefaultIcon(const QString& path);
    void setDefaultMovie(const QString& path);

    void setVisibleAndSelected(const QString& data);
    void activateTab(int index);
    void activatePreviousTab();
    void activateNextTab();
    void moveTabFirst();
    void moveTabLast();
    void swapTabLeft();
    void swapTabRight();

    void removeTab(const QString& data);
    void removeTab(int index) { removeTab(getTabData(index)); }
    void closeCurrentTab();
    bool testForClose();
    void setNeedToShowCloseDialog(bool show) { m_needToShowCloseDialog = show; }
    void closeProcess();

    // Places the window under the cursor: its left edge at the cursor's x
    // less the hot spot's, its bottom edge at the cursor's y plus the hot
    // spot's, kept on the primary screen's available area.
    void setInitialPosition(const QPoint& hotSpot);

    // For a child that would swallow a tab drag (the message input): it
    // hands the events here, positions in its own coordinates.
    void tryDragEnterEvent(QDragEnterEvent* event) { dragEnterEvent(event); }
    void tryDragMoveEvent(QDragMoveEvent* event) { dragMoveEvent(event); }
    void tryDragLeaveEvent(QDragLeaveEvent* event) { dragLeaveEvent(event); }
    void tryDropEvent(QDropEvent* event) { dropEvent(event); }

Q_SIGNALS:
    void notifyTabAdded(QString data);
    void notifyTabRemoved(QString data);
    void notifyNewTabWidget(PrettyTabWidget* newPrettyTab);
    void notifyTabWidgetActivated();
    void notifyTabWidgetClosed();
    void fileDropped(QString data, QString filename);

public Q_SLOTS:
    void onTabSelected();
    void onTabCloseRequired(QString data);
    void swapTab(int fromIndex, int toIndex);
    void moveTab(int fromIndex, int toIndex);

protected:
    bool event(QEvent* event) override;
    // Tab drags over the window's own widgets come to the window, in its
    // coordinates: a web page would take every drag and swallow them.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void init();
    void insertPage(QWidget* page, int index);
    void relayFileDrops(const QString& data);
    void generateDrag();
    QDrag* initDrag();
    bool isTopLevelUnderCursor() const;
    // A tab drag from another tab window whose tab this one holds already.
    bool holdsDraggedTab(const QDropEvent* event) const;

    PrettyTabBar* m_tabBar = nullptr;
    QStackedWidget* m_pages = nullptr;
    QVBoxLayout* m_layout = nullptr;
    bool m_pressedOnTab = false;
    QPoint m_pressPosition;
    bool m_needToShowCloseDialog = true;
    // A drag from this window runs: closing waits until it returns, since
    // the drag object belongs to the window.
    bool m_dragRunning = false;
    bool m_closeWhenDragEnds = false;
    // The drop went to a tab window that refused it.
    bool m_dropRefused = false;
    // The data of the tab being dragged out of this window.
    QString m_draggedData;
    // The frame of the window this one was dragged out of.
    QMargins m_sourceFrameMargins;
    // A tab drag entered one of the window's widgets and is handled here.
    bool m_tabDragOverChild = false;
};

} // namespace desktop_ui
