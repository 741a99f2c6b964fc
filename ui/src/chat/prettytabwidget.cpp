/*
 * Runs a tab window in which a QStackedWidget of pages sits above a PrettyTabBar, and page i
 * always belongs to tab i. Every add, remove, move and swap therefore changes the bar and the
 * stack together, then resynchronises the stack with the bar's current index. Most tab operations
 * take the tab's data key and forward it to the bar. A left press on the current tab followed by
 * enough movement starts a QDrag. When the drag ends, the tab has either been reordered, been
 * taken by another tab window through dropEvent, or been given a new window made by the copy
 * constructor. An application-wide event filter redirects tab drags over child widgets to the
 * window's own handlers, and an emptied window closes itself through testForClose, waiting while
 * its own drag is still running.
 */
#include "ui/chat/prettytabwidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMargins>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "logging/logmanager.h"
#include "settings/settingsmanager.h"
#include "ui/chat/prettytab.h"
#include "ui/chat/prettytabbar.h"
#include "ui/toolkit/confirmclosedialog.h"

namespace desktop_ui {

namespace {

// Set as the payload of every tab drag by initDrag; no code here reads these bytes back.
const QByteArray kDragPayload = QByteArrayLiteral("NewWindow");

// The window manager's frame around a window, as far as it is known.
QMargins frameMargins(const QWidget& window)
{
    // frameGeometry includes the window manager's frame and geometry does not, so each margin is
    // their difference. For example, frame left 100 and inside left 108 give a left margin of 8.
    // Before the window is framed both rects match and all four margins are zero.
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}

bool carriesTab(const QMimeData* mime)
{
    // A null mime data counts as no tab, so callers can pass event->mimeData() without checking
    // it.
    return mime && mime->hasFormat(QString::fromLatin1(PrettyTabWidget::MIME_FORMAT));
}

} // namespace

PrettyTabWidget::PrettyTabWidget(QWidget* parent)
    : QWidget(parent)
{
    LOG_ENTRY(MEMORY) << "PrettyTabWidget";
    init();
}

// Builds a parentless top-level window, so init gives it WA_DeleteOnClose. The closing dialog is
// enabled whatever the source's setting is.
PrettyTabWidget::PrettyTabWidget(const PrettyTabWidget& source, QWidget* page, PrettyTab* tab)
    : QWidget(nullptr)
{
    LOG_ENTRY(MEMORY) << "PrettyTabWidget" << " copy";
    init();
    // This mainly carries the source's size over; generateDrag moves the window under the cursor
    // afterwards.
    setGeometry(source.geometry());
    // Recorded now, while the source is framed, because the new window has no frame until it has
    // been shown and mapped.
    m_sourceFrameMargins = frameMargins(source);
    m_tabBar->setDefaultIcon(source.m_tabBar->getDefaultIcon());
    m_tabBar->setDefaultMovie(source.m_tabBar->getDefaultMovie());
    m_needToShowCloseDialog = true;
    addTab(page, tab, -1);
}

PrettyTabWidget::~PrettyTabWidget()
{
    LOG_ENTRY(MEMORY) << "~PrettyTabWidget";
}

void PrettyTabWidget::init()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PrettyTabWidget"));
    // Only top-level windows delete themselves on close; an embedded widget is left to its parent.
    if (!parentWidget())
        setAttribute(Qt::WA_DeleteOnClose);
    // Without this, none of the drag handlers below are called for the window itself.
    setAcceptDrops(true);

    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("layout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("stackedWidget"));
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_tabBar = new PrettyTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("tabControl"));
    // The pages are added before the bar so that the bar sits below them.
    m_layout->addWidget(m_pages);
    m_layout->addWidget(m_tabBar);

    connect(m_tabBar, &PrettyTabBar::closeTabRequired, this, &PrettyTabWidget::onTabCloseRequired);
    connect(m_tabBar, &PrettyTabBar::tabSelected, this, &PrettyTabWidget::onTabSelected);
    connect(m_tabBar, &PrettyTabBar::swapTabRequired, this, &PrettyTabWidget::swapTab);
    // Every drag event in the application passes through eventFilter, which picks out those aimed
    // at this window's descendants.
    qApp->installEventFilter(this);
}

// ----------------------------------------------------------------- adding

void PrettyTabWidget::insertPage(QWidget* page, int index)
{
    // -1 appends the page; otherwise it goes in at the same index the bar was given, so the two
    // stay aligned.
    if (index == -1)
        m_pages->addWidget(page);
    else
        m_pages->insertWidget(index, page);
}

void PrettyTabWidget::relayFileDrops(const QString& data)
{
    // Unknown data connects nothing. UniqueConnection keeps a repeated call for the same tab
    // object from relaying each file drop twice.
    if (PrettyTab* tab = m_tabBar->getTab(data))
        connect(tab, &PrettyTab::fileDropped, this, &PrettyTabWidget::fileDropped, Qt::UniqueConnection);
}

// Unlike the PrettyTab overload, this one neither selects the new tab nor emits notifyTabAdded.
int PrettyTabWidget::addTab(QWidget* page, const QString& text, const QString& data, int index)
{
    // Page i belongs to tab i: a tab without a page would break that.
    if (!page)
        return -1;
    const int added = m_tabBar->addTab(text, data, index);
    // A tab the bar refused gets no page, which keeps the bar count and the page count equal.
    if (added == -1)
        return -1;
    insertPage(page, index);
    relayFileDrops(m_tabBar->getTabData(added));
    return added;
}

// Used when a tab moves between windows: by the copy constructor for a new window and by dropEvent
// for an existing one.
int PrettyTabWidget::addTab(QWidget* page, PrettyTab* tab, int index)
{
    if (!page || !tab)
        return -1;
    const int added = m_tabBar->addTab(tab, index);
    if (added == -1)
        return -1;
    insertPage(page, index);
    const QString data = tab->getData();
    // Runs after the page is inserted, because setVisibleAndSelected only switches the stack to an
    // index that already has a page.
    setVisibleAndSelected(data);
    Q_EMIT notifyTabAdded(data);
    relayFileDrops(data);
    return added;
}

// ---------------------------------------------------------------- queries

int PrettyTabWidget::getTabCount() const
{
    return m_tabBar->count();
}

int PrettyTabWidget::getCurrentTabIndex() const
{
    return m_tabBar->getCurrentIndex();
}

QString PrettyTabWidget::getCurrentTabData() const
{
    return m_tabBar->getCurrentTabData();
}

QString PrettyTabWidget::getCurrentTabText() const
{
    return m_tabBar->getCurrentTabText();
}

int PrettyTabWidget::getTabIndex(const QString& data) const
{
    return m_tabBar->getTabIndex(data);
}

QString PrettyTabWidget::getTabData(int index) const
{
    return m_tabBar->getTabData(index);
}

bool PrettyTabWidget::isTabVisible(const QString& data) const
{
    return m_tabBar->isTabVisible(data);
}

bool PrettyTabWidget::containsData(const QString& data) const
{
    return m_tabBar && m_tabBar->containsData(data);
}

QWidget* PrettyTabWidget::getCurrentPage() const
{
    return m_pages->currentWidget();
}

QWidget* PrettyTabWidget::getPage(int index) const
{
    return m_pages->widget(index);
}

// ------------------------------------------------------------ decorations

void PrettyTabWidget::setIcon(const QString& data, const QString& path)
{
    m_tabBar->setIcon(data, path);
}

void PrettyTabWidget::setMovieIcon(const QString& data, const QString& path)
{
    m_tabBar->setMovieIcon(data, path);
}

void PrettyTabWidget::startMovie(const QString& data)
{
    m_tabBar->startMovie(data);
}

void PrettyTabWidget::stopMovie(const QString& data)
{
    m_tabBar->stopMovie(data);
}

void PrettyTabWidget::addToolTipText(const QString& data, const QString& text)
{
    m_tabBar->addToolTipText(data, text);
}

void PrettyTabWidget::showNotification(const QString& data)
{
    m_tabBar->showNotification(data);
}

void PrettyTabWidget::hideNotification(const QString& data)
{
    m_tabBar->hideNotification(data);
}

void PrettyTabWidget::setText(const QString& data, const QString& text)
{
    m_tabBar->setText(data, text);
    // Only a rename of the current tab changes the window title; empty data is never matched.
    if (!data.isEmpty() && data == m_tabBar->getCurrentTabData())
        setWindowTitle(text);
}

void PrettyTabWidget::setDefaultIcon(const QString& path)
{
    m_tabBar->setDefaultIcon(path);
}

void PrettyTabWidget::setDefaultMovie(const QString& path)
{
    m_tabBar->setDefaultMovie(path);
}

// ---------------------------------------------- selection and the keyboard

void PrettyTabWidget::setVisibleAndSelected(const QString& data)
{
    const int index = m_tabBar->getTabIndex(data);
    if (index == -1)
        return;
    // A hidden tab is first exchanged with the last tab in the bar.
    m_tabBar->setVisibleAndSelected(index);
    // Looked up again because the bar's call may have moved the tab to another index.
    const int now = m_tabBar->getTabIndex(data);
    if (now >= 0 && now < m_pages->count())
        m_pages->setCurrentIndex(now);
}

void PrettyTabWidget::activateTab(int index)
{
    if (index == -1)
        return;
    setVisibleAndSelected(m_tabBar->getTabData(index));
    if (QWidget* page = getCurrentPage()) {
        // Raises the top-level window that holds the page and then gives the page keyboard focus.
        page->window()->activateWindow();
        page->setFocus(Qt::OtherFocusReason);
    }
}

void PrettyTabWidget::activatePreviousTab()
{
    const int current = getCurrentTabIndex();
    if (getTabCount() < 2 || current < 0)
        return;
    // Wraps from the first tab to the last visible one; for example, with 4 visible tabs and the
    // current one at 0, it activates 3.
    activateTab(current == 0 ? m_tabBar->visibleTabsCount() - 1 : current - 1);
}

void PrettyTabWidget::activateNextTab()
{
    const int current = getCurrentTabIndex();
    if (getTabCount() < 2 || current < 0)
        return;
    const int next = current + 1;
    // Wraps forward; for example, with 3 visible tabs and the current one at 2, next is 3, which
    // is not below 3, so tab 0 is activated.
    activateTab(next >= m_tabBar->visibleTabsCount() ? 0 : next);
}

void PrettyTabWidget::moveTabFirst()
{
    if (m_tabBar->visibleTabsCount() < 2)
        return;
    moveTab(getCurrentTabIndex(), 0);
    // The moved tab now sits at 0, so activating 0 keeps it selected.
    activateTab(0);
}

void PrettyTabWidget::moveTabLast()
{
    if (m_tabBar->visibleTabsCount() < 2)
        return;
    // With 5 visible tabs, last is 4.
    const int last = m_tabBar->visibleTabsCount() - 1;
    moveTab(getCurrentTabIndex(), last);
    activateTab(last);
}

void PrettyTabWidget::swapTabLeft()
{
    const int current = getCurrentTabIndex();
    if (current <= 0)
        return;
    // current - 1 is always left of current, which is the only direction swapTab accepts.
    swapTab(current, current - 1);
    activateTab(current - 1);
}

void PrettyTabWidget::swapTabRight()
{
    const int current = getCurrentTabIndex();
    if (current < 0 || current >= m_tabBar->visibleTabsCount())
        return;
    // Uses moveTab rather than swapTab, because swapTab rejects a target to the right of its
    // source.
    moveTab(current, current + 1);
    activateTab(current + 1);
}

// ----------------------------------------------------- removing, closing

void PrettyTabWidget::removeTab(const QString& data)
{
    const int index = m_tabBar->getTabIndex(data);
    if (index == -1)
        return;
    // The page is found through the tab's index before the tab is removed, since both share the
    // same indexes.
    if (QWidget* page = m_pages->widget(index)) {
        page->hide();
        m_pages->removeWidget(page);
        page->setParent(nullptr);
    }
    m_tabBar->removeTab(data);
    // When that was the last tab the window is closing or hidden, so no repaint is requested.
    if (!testForClose())
        update();
    Q_EMIT notifyTabRemoved(data);
}

void PrettyTabWidget::onTabCloseRequired(QString data)
{
    removeTab(data);
}

void PrettyTabWidget::closeCurrentTab()
{
    removeTab(getCurrentTabData());
    const int current = getCurrentTabIndex();
    if (getTabCount() > 0 && current >= 0 && current < m_pages->count())
        m_pages->widget(current)->setFocus(Qt::OtherFocusReason);
}

bool PrettyTabWidget::testForClose()
{
    // The window counts as empty as soon as either the bar or the stack has nothing left; true
    // means it is closing or hidden.
    if (m_tabBar->count() > 0 && m_pages->count() > 0)
        return false;
    if (m_dragRunning) {
        // The drag object is the window's child and its loop still runs:
        // the window goes when the drag returns.
        m_closeWhenDragEnds = true;
        hide();
        return true;
    }
    // With no tabs left, closeEvent shows no dialog and simply closes.
    close();
    return true;
}

void PrettyTabWidget::closeProcess()
{
    // Each removal shifts the remaining pages down, so index 0 is always the next one; the bar's
    // tabs are left untouched.
    while (m_pages->count() > 0) {
        QWidget* page = m_pages->widget(0);
        page->hide();
        m_pages->removeWidget(page);
        page->setParent(nullptr);
    }
}

// ------------------------------------------------------------------ slots

void PrettyTabWidget::onTabSelected()
{
    const int current = m_tabBar->getCurrentIndex();
    // An index of -1, or a bar index with no page, leaves both the stack and the title unchanged.
    if (current < 0 || current >= m_pages->count())
        return;
    m_pages->setCurrentIndex(current);
    setWindowTitle(m_tabBar->getCurrentTabText());
}

void PrettyTabWidget::swapTab(int fromIndex, int toIndex)
{
    const int pages = m_pages->count();
    // Only a swap towards a lower index is done, because the insertion order below depends on it.
    // For pages [A,B,C,D] and a swap from 3 to 1: removing B and D leaves [A,C]; D goes in at 1,
    // giving [A,D,C]; B goes in at 3, giving [A,D,C,B].
    if (fromIndex < 0 || fromIndex >= pages || toIndex < 0 || toIndex >= pages || fromIndex == toIndex
        || toIndex > fromIndex)
        return;
    QWidget* toPage = m_pages->widget(toIndex);
    QWidget* fromPage = m_pages->widget(fromIndex);
    m_pages->removeWidget(toPage);
    m_pages->removeWidget(fromPage);
    m_pages->insertWidget(toIndex, fromPage);
    m_pages->insertWidget(fromIndex, toPage);
    m_tabBar->swapTab(fromIndex, toIndex);
    // The stack may have lost its current page on the way.
    const int current = m_tabBar->getCurrentIndex();
    if (current >= 0 && current < m_pages->count())
        m_pages->setCurrentIndex(current);
}

void PrettyTabWidget::moveTab(int fromIndex, int toIndex)
{
    const int pages = m_pages->count();
    // -1 means the last page.
    if (toIndex == -1)
        toIndex = pages - 1;
    if (toIndex < 0 || toIndex >= pages || toIndex == fromIndex || fromIndex < 0 || fromIndex >= pages)
        return;
    // For example, moving 0 to 2 in [A,B,C] removes A, giving [B,C], and inserting it at 2 gives
    // [B,C,A].
    QWidget* page = m_pages->widget(fromIndex);
    m_pages->removeWidget(page);
    m_pages->insertWidget(toIndex, page);
    m_tabBar->moveTab(fromIndex, toIndex);
    const int current = m_tabBar->getCurrentIndex();
    if (current >= 0 && current < m_pages->count())
        m_pages->setCurrentIndex(current);
}

// ----------------------------------------------------------------- events

bool PrettyTabWidget::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Activating the window clears only the current tab's notification; other tabs keep
        // theirs.
        hideNotification(getCurrentTabData());
        Q_EMIT notifyTabWidgetActivated();
    }
    return QWidget::event(event);
}

void PrettyTabWidget::mousePressEvent(QMouseEvent* event)
{
    // The drag is armed only by a left press that dragCurrentTab() accepts. The press point is
    // kept both for the drag distance and for the hot spot.
    m_pressedOnTab = event->button() == Qt::LeftButton && m_tabBar->dragCurrentTab();
    if (m_pressedOnTab)
        m_pressPosition = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void PrettyTabWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressedOnTab = false;
    QWidget::mouseReleaseEvent(event);
}

void PrettyTabWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is Manhattan distance: with a start distance of 10, a move of (6,5) sums to 11
    // and starts the drag.
    if (m_pressedOnTab && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        generateDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void PrettyTabWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}

void PrettyTabWidget::closeEvent(QCloseEvent* event)
{
    // The question is asked only when a window with more than one tab closes and the flag is set;
    // the setting is read anew each time.
    if (m_needToShowCloseDialog && m_tabBar->count() > 1) {
        // Converted, not judged by its type: a later start reads the stored
        // value back as the text "true" or "false".
        const bool ask = settings::SettingsManager::getBehaviorSetting(settings::AskCloseAllTabs).toBool();
        if (ask) {
            ConfirmCloseDialog dialog(this);
            dialog.lblMessage->setText(
                QCoreApplication::translate("PrettyTabWidget", "You are about to close all tabs. Continue?"));
            dialog.chkBoxDoNotAskAgain->setText(QCoreApplication::translate("PrettyTabWidget", "Do not ask next time."));
            // Any result other than 1, the accepted code, cancels the close and keeps every tab.
            if (dialog.exec() != 1) {
                event->ignore();
                return;
            }
            // A checked box stores false, so the dialog is skipped from then on.
            settings::SettingsManager::setBehaviorSetting(settings::AskCloseAllTabs,
                                                          !dialog.isDoNotAskNextTimeChecked());
        }
    }
    // Pages are detached first so they are not destroyed along with the window as its children.
    closeProcess();
    Q_EMIT notifyTabWidgetClosed();
    QWidget::closeEvent(event);
    event->accept();
}

// ------------------------------------------------------------ tab drags

QDrag* PrettyTabWidget::initDrag()
{
    // The drag takes ownership of the mime data, and the drag is a child of this window.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(MIME_FORMAT), kDragPayload);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // An empty pixmap means no drag image; the cursor image replaces the cursor wherever the drop
    // would be ignored.
    drag->setPixmap(QPixmap());
    drag->setDragCursor(QPixmap(QStringLiteral(":/controls/empty-cursor.png")), Qt::IgnoreAction);
    const PrettyTab* tab = m_tabBar->getCurrentTab();
    if (tab && tab->parentWidget())
        drag->setHotSpot(QPoint(m_pressPosition.x() - tab->x(), m_pressPosition.y() - tab->parentWidget()->y()));
    else if (tab)
        drag->setHotSpot(tab->rect().center());
    return drag;
}

bool PrettyTabWidget::isTopLevelUnderCursor() const
{
    // False when another top-level window covers the cursor, even if this window lies beneath it.
    return QApplication::topLevelAt(QCursor::pos()) == this;
}

void PrettyTabWidget::generateDrag()
{
    if (!m_pressedOnTab)
        return;
    // The drag swallows the release: the press is spent.
    m_pressedOnTab = false;
    QWidget* page = getCurrentPage();
    const PrettyTab* tab = m_tabBar->getCurrentTab();
    if (!page || !tab) {
        LOG_ENTRY(ERROR) << "generateDrag" << ": Current widget or current tab are null";
        return;
    }
    // Non-empty only while the drag runs; holdsDraggedTab in other windows reads it.
    m_draggedData = tab->getData();
    m_tabBar->setDragging(true);
    QDrag* drag = initDrag();
    if (!testForClose() && getCurrentTabIndex() != -1 && isTopLevelUnderCursor())
        m_tabBar->addSpace(getCurrentTabIndex());

    m_dragRunning = true;
    m_closeWhenDragEnds = false;
    m_dropRefused = false;
    // Blocks in a nested event loop until the drop or cancel. Meanwhile other windows' dropEvent
    // and this window's testForClose may run, which is why closing is deferred.
    const Qt::DropAction action = drag->exec(Qt::MoveAction);
    m_dragRunning = false;

    // The dragged tab shows again wherever the drop went.
    m_tabBar->setDragging(false);
    // No gap stays open in a window the drag passed through.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<PrettyTabWidget*>(widget);
        if (other && other != this && other->m_tabBar->hasSpace())
            other->m_tabBar->clearSpace();
    }

    // Nothing accepted the drop, no window refused it, and this window is not closing, so the tab
    // was released outside every tab window.
    if (action == Qt::IgnoreAction && !m_dropRefused && !m_closeWhenDragEnds) {
        PrettyTab* current = m_tabBar->getCurrentTab();
        QWidget* currentPage = getCurrentPage();
        if (current && currentPage) {
            // The new window reads this window's geometry, frame and icons and takes the current
            // page and tab; only then does this bar drop the tab by its data.
            auto* window = new PrettyTabWidget(*this, currentPage, current);
            m_tabBar->removeTab(current->getData());
            m_tabBar->setDragging(false);
            Q_EMIT notifyNewTabWidget(window);
            // If that was its last tab, this window now closes at once, since m_dragRunning is
            // already false.
            testForClose();
            window->m_tabBar->setDragging(false);
            window->show();
            // Positioned after show so frameMargins can report the real frame, if the window
            // manager has already framed it.
            window->setInitialPosition(drag->hotSpot());
            window->activateWindow();
            window->raise();
        }
    }
    m_draggedData.clear();
    drag->deleteLater();
    // A close deferred by testForClose during the drag, for example after the last tab was dropped
    // into another window.
    if (m_closeWhenDragEnds)
        close();
}

bool PrettyTabWidget::holdsDraggedTab(const QDropEvent* event) const
{
    const auto* source = qobject_cast<const PrettyTabWidget*>(event->source());
    return source && source != this && !source->m_draggedData.isEmpty() && containsData(source->m_draggedData);
}

void PrettyTabWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (carriesTab(event->mimeData())) {
        if (!holdsDraggedTab(event))
            m_tabBar->addSpace(m_tabBar->tabAtX(event->position().toPoint().x()));
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (event->mimeData() && event->mimeData()->hasUrls()) {
        // URL drags, such as files, are accepted as copies here and receive no gap.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PrettyTabWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (!carriesTab(event->mimeData())) {
        event->ignore();
        return;
    }
    // Repeated on every move so the gap follows the cursor.
    if (!holdsDraggedTab(event))
        m_tabBar->addSpace(m_tabBar->tabAtX(event->position().toPoint().x()));
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void PrettyTabWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    // A leave towards one of the window's own widgets keeps the gap.
    if (!isTopLevelUnderCursor())
        m_tabBar->clearSpace();
    QWidget::dragLeaveEvent(event);
}

void PrettyTabWidget::dropEvent(QDropEvent* event)
{
    if (!carriesTab(event->mimeData())) {
        event->ignore();
        return;
    }
    auto* source = qobject_cast<PrettyTabWidget*>(event->source());
    const int x = event->position().toPoint().x();
    // A drop back onto the source window only reorders its tabs.
    if (source == this) {
        m_tabBar->setDragging(false);
        const int target = m_tabBar->tabAtX(x);
        if (target != getCurrentTabIndex())
            moveTab(getCurrentTabIndex(), target);
        event->acceptProposedAction();
        return;
    }
    // A drag with no tab window as its source carries no page, so it is refused.
    if (!source) {
        event->ignore();
        return;
    }
    if (holdsDraggedTab(event)) {
        // The page would leave its window and join none: the source keeps
        // its tab.
        m_tabBar->clearSpace();
        // Tells the source's generateDrag that the ignored action was a refusal, so it makes no
        // new window.
        source->m_dropRefused = true;
        event->ignore();
        return;
    }
    m_tabBar->setDragging(false);
    source->m_tabBar->setDragging(false);
    QWidget* page = source->getCurrentPage();
    PrettyTab* tab = source->m_tabBar->getCurrentTab();
    if (!page || !tab) {
        event->ignore();
        return;
    }
    const QString data = tab->getData();
    // The tab lands at the tab under the cursor's x and becomes selected. The source then drops it
    // and may close, but while the source's drag runs it only hides until the drag returns.
    addTab(page, tab, m_tabBar->tabAtX(x));
    source->m_tabBar->removeTab(data);
    source->testForClose();
    event->acceptProposedAction();
}

bool PrettyTabWidget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop && type != QEvent::DragLeave)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The window's own events reach its handlers directly; only descendants' events are
    // redirected.
    if (!widget || widget == this || !isAncestorOf(widget))
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::DragLeave) {
        // A leave is taken over only after a tab drag entered a child; otherwise the child handles
        // it.
        if (!m_tabDragOverChild)
            return false;
        m_tabDragOverChild = false;
        dragLeaveEvent(static_cast<QDragLeaveEvent*>(event));
        return true;
    }
    auto* received = static_cast<QDropEvent*>(event);
    if (!carriesTab(received->mimeData()))
        return false;
    // The same event in the window's coordinates.
    const QPoint position = widget->mapTo(this, received->position().toPoint());
    const Qt::DropActions actions = received->possibleActions();
    const QMimeData* mime = received->mimeData();
    const Qt::MouseButtons buttons = received->buttons();
    const Qt::KeyboardModifiers modifiers = received->modifiers();
    // Copies the handler's verdict back onto the child's event so Qt's drag machinery sees it;
    // returning true keeps the child from seeing the event.
    const auto answer = [received](const QDropEvent& handled) {
        received->setDropAction(handled.dropAction());
        received->setAccepted(handled.isAccepted());
    };
    if (type == QEvent::DragEnter) {
        m_tabDragOverChild = true;
        QDragEnterEvent translated(position, actions, mime, buttons, modifiers);
        dragEnterEvent(&translated);
        answer(translated);
    } else if (type == QEvent::DragMove) {
        QDragMoveEvent translated(position, actions, mime, buttons, modifiers);
        dragMoveEvent(&translated);
        answer(translated);
    } else {
        m_tabDragOverChild = false;
        QDropEvent translated(QPointF(position), actions, mime, buttons, modifiers);
        dropEvent(&translated);
        answer(translated);
    }
    return true;
}

void PrettyTabWidget::setInitialPosition(const QPoint& hotSpot)
{
    // Right after it is shown, the window manager has not yet framed the
    // window: the frame of the window it came from stands in.
    QMargins margins = frameMargins(*this);
    if (margins.isNull())
        margins = m_sourceFrameMargins;
    // The window rect grown by the frame margins, so the placement applies to the visible outer
    // edge.
    QRect frame = geometry().marginsAdded(margins);
    const QPoint cursor = QCursor::pos();
    frame.moveLeft(cursor.x() - hotSpot.x());
    // With the cursor at (500,600) and a hot spot of (30,20), the left edge becomes 470 and the
    // bottom 620.
    frame.moveBottom(cursor.y() + hotSpot.y());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // When the frame is larger than the area, the later moves win: the right edge and then the
        // top edge end up inside.
        if (!area.contains(frame, true)) {
            if (frame.left() < area.left())
                frame.moveLeft(area.left());
            if (frame.bottom() > area.bottom())
                frame.moveBottom(area.bottom());
            if (frame.right() > area.right())
                frame.moveRight(area.right());
            if (frame.top() < area.top())
                frame.moveTop(area.top());
        }
    }
    // The frame is shrunk back by the same margins to get the widget geometry to set.
    setGeometry(frame.marginsRemoved(margins));
}

} // namespace desktop_ui
