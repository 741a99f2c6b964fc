/*
 * Runs the accounts list for this platform on top of CommunitiesWidgetControllerBase and its
 * m_controllers rows. showAllCommunities rebuilds the scroll area's layout from the rows and sizes
 * the list through getCommunitiesNeededHeight, and each row's signals keep the selection, the
 * accounts-online label and the on-top flag current. The selection lives only in m_selectedIndex,
 * -1 for none; the filters on the view (window activation) and on the scroll area (keys) move or
 * restyle it through getCommunityControllerAt, which returns null for any index out of range.
 */
#include "ui/accounts/linux/communitieswidgetcontroller.h"

#include "logging/logmanager.h"
#include "ui/accounts/communitieswidget.h"
#include "ui/accounts/communityregistrationwidget.h"
#include "ui/accounts/linux/communityregistrationcontroller.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace desktop_ui {

CommunitiesWidgetController::CommunitiesWidgetController(CommunitiesWidget* view)
    : CommunitiesWidgetControllerBase(view)
{
    LOG_ENTRY(MEMORY) << "CommunitiesWidgetController";
    // This filter is what lets window activation change how the selected row is drawn.
    if (m_view)
        m_view->installEventFilter(this);
}

CommunitiesWidgetController::~CommunitiesWidgetController()
{
    LOG_ENTRY(MEMORY) << "~CommunitiesWidgetController";
}

void CommunitiesWidgetController::init()
{
    CommunitiesWidgetControllerBase::init();
    // The label is filled once here; afterwards it changes when a row emits
    // notifyCommunityStateChanged.
    updateRegisteredOnlineCommunitiesCount();
}

void CommunitiesWidgetController::showAllCommunities()
{
    if (!m_view) {
        LOG_ENTRY(ERROR) << "showAllCommunities" << " widget is null.";
        return;
    }
    auto* layout = new QVBoxLayout();
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    int counter = 0;
    int rowsHeight = 0;
    for (CommunityRegistrationController* controller : m_controllers) {
        QWidget* row = controller ? controller->getWidget() : nullptr;
        if (!row) {
            LOG_ENTRY(ERROR) << "showAllCommunities" << " communityWidget is null.";
            continue;
        }
        // counter counts only rows that were laid out, so stripes keep alternating past a skipped
        // null row: the first row gets false, the second true.
        controller->alternateHeaderWidgetBackgroundColor(counter % 2 == 1);
        ++counter;
        layout->addWidget(row);
        rowsHeight += row->minimumHeight();
        // UniqueConnection stops a repeated rebuild from connecting the same row again, which
        // would run each slot once per rebuild.
        connect(controller, &CommunityRegistrationController::notifyCommunityClicked, this,
                &CommunitiesWidgetController::onCommunityClicked, Qt::UniqueConnection);
        connect(controller, &CommunityRegistrationController::notifyShowingWidgetOntTopOfCommunities, this,
                &CommunitiesWidgetController::updateShowingWidgetOntTopOfCommunities, Qt::UniqueConnection);
        connect(controller, &CommunityRegistrationController::notifyCommunityStateChanged, this,
                &CommunitiesWidgetController::updateRegisteredOnlineCommunitiesCount, Qt::UniqueConnection);
    }
    // The stretch after the rows keeps them packed at the top when the area is taller than they
    // are.
    layout->addStretch();
    if (!m_view->scrollAreaWidgetContents) {
        LOG_ENTRY(ERROR) << "showAllCommunities" << " widget->scrollAreaWidgetContents is null.";
        delete layout;
        return;
    }
    // Only the old layout goes; its rows move into the new one.
    delete m_view->scrollAreaWidgetContents->layout();
    // The old layout is deleted first because a widget that already has a layout refuses a new
    // one; verticalLayout_2 is pointed at the new layout so the view does not keep the deleted
    // one.
    m_view->scrollAreaWidgetContents->setLayout(layout);
    m_view->verticalLayout_2 = layout;
    m_view->setMinimumHeight(getCommunitiesNeededHeight(rowsHeight, counter));
    if (m_view->scrollArea)
        m_view->scrollArea->installEventFilter(this);
}

// Caps the scroll area at nine average rows. For 12 rows of 40 pixels and a line width of 1: frame
// 2, rowsHeight 480, nineRows 2 + 9 × 40 = 362, below 482, so the scroll bar is forced on, the
// contents keep their full 480 and the area gets 362; the view then adds the margins, the label
// and 6.
int CommunitiesWidgetController::getCommunitiesNeededHeight(int rowsHeight, int rowCount)
{
    QScrollArea* area = m_view ? m_view->scrollArea : nullptr;
    QLabel* label = m_view ? m_view->labelAccountsOnline : nullptr;
    const int frame = area ? 2 * area->lineWidth() : 0;
    const int scrollMargins = area ? area->contentsMargins().top() + area->contentsMargins().bottom() : 0;
    const int labelHeight = label ? label->height() : 0;
    const int labelMargins = label ? label->contentsMargins().top() + label->contentsMargins().bottom() : 0;
    // A row count of zero skips the division and gives nineRows 0.
    const int nineRows = rowCount > 0 ? frame + 9 * (rowsHeight / rowCount) : 0;
    int visible = frame + rowsHeight;
    if (nineRows < visible) {
        if (area) {
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            if (m_view->scrollAreaWidgetContents)
                m_view->scrollAreaWidgetContents->setMinimumHeight(rowsHeight);
        }
        visible = nineRows;
    }
    const int height = visible + scrollMargins + labelHeight + labelMargins + 6;
    if (area)
        area->setFixedHeight(visible);
    if (m_view)
        m_view->setFixedHeight(height);
    return height;
}

void CommunitiesWidgetController::updateRegisteredOnlineCommunitiesCount()
{
    int accounts = 0;
    int online = 0;
    for (CommunityRegistrationController* controller : m_controllers) {
        if (!controller)
            continue;
        if (controller->isCommunityRegistered())
            ++accounts;
        if (controller->isCommunityOnline())
            ++online;
    }
    if (!m_view || !m_view->labelAccountsOnline)
        return;
    // One account reads "1 account, 1 online"; 0 or 3 take the plural. Both numbers fill %1 and %2
    // in a single arg call.
    const char* text = accounts == 1 ? "%1 account, %2 online" : "%1 accounts, %2 online";
    m_view->labelAccountsOnline->setText(QCoreApplication::translate("CommunityRegistration", text)
                                             .arg(QString::number(accounts), QString::number(online)));
}

void CommunitiesWidgetController::updateShowingWidgetOntTopOfCommunities(bool showing)
{
    LOG_ENTRY(DEBUG) << "updateShowingWidgetOntTopOfCommunities"
                     << " showingWidgetOntTopOfCommunities: " << (showing ? 1 : 0);
    m_showingWidgetOnTop = showing;
}

// A controller not in the list leaves m_selectedIndex at -1 and nothing selected, after the old
// row has already been cleared.
void CommunitiesWidgetController::onCommunityClicked(CommunityRegistrationController* communityController)
{
    if (!communityController || m_controllers.isEmpty())
        return;
    deselectCommunity(m_selectedIndex);
    m_selectedIndex = m_controllers.indexOf(communityController);
    if (m_selectedIndex >= 0)
        communityController->setSelected(true);
}

CommunityRegistrationController* CommunitiesWidgetController::getCommunityControllerAt(int index) const
{
    if (m_controllers.isEmpty() || index < 0 || index >= m_controllers.size())
        return nullptr;
    CommunityRegistrationController* controller = m_controllers.at(index);
    if (!controller)
        LOG_ENTRY(ERROR) << "getCommunityControllerAt" << " communityControllersList.at(" << index << ") is null.";
    return controller;
}

void CommunitiesWidgetController::deselectCommunity(int index)
{
    if (CommunityRegistrationController* controller = getCommunityControllerAt(index)) {
        controller->setSelected(false);
        controller->setSelectedInactive(false);
    }
}

// The filter only watches: it returns the default result, so the view and scroll area still handle
// each event.
bool CommunitiesWidgetController::eventFilter(QObject* object, QEvent* event)
{
    if (m_view && object == m_view)
        handleCommunitiesWidgetEvents(event);
    else if (m_view && object == m_view->scrollArea)
        handleScrollAreaEvents(event);
    return QObject::eventFilter(object, event);
}

void CommunitiesWidgetController::handleCommunitiesWidgetEvents(QEvent* event)
{
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate)
        return;
    CommunityRegistrationController* selected = getCommunityControllerAt(m_selectedIndex);
    if (!selected)
        return;
    // The selected row is drawn as inactive while its window is in the background.
    selected->setSelectedInactive(!m_view->isActiveWindow());
}

void CommunitiesWidgetController::handleScrollAreaEvents(QEvent* event)
{
    if (event->type() != QEvent::KeyPress || m_controllers.isEmpty())
        return;
    const int key = static_cast<QKeyEvent*>(event)->key();
    CommunityRegistrationController* selected = getCommunityControllerAt(m_selectedIndex);
    switch (key) {
    case Qt::Key_Escape:
        deselectCommunity(m_selectedIndex);
        m_selectedIndex = -1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected)
            selected->onHeaderWidgetDblClicked();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        deselectCommunity(m_selectedIndex);
        // Example: with nothing selected either key picks row 0; Up on row 0 gives -1, clamped to
        // 0; Down on the last row stays there. The empty-list return above keeps clamp's upper
        // bound from falling below its lower bound.
        int index = m_selectedIndex < 0 ? 0 : m_selectedIndex + (key == Qt::Key_Up ? -1 : 1);
        index = std::clamp(index, 0, static_cast<int>(m_controllers.size()) - 1);
        m_selectedIndex = index;
        if (CommunityRegistrationController* row = getCommunityControllerAt(index))
            row->setSelected(true);
        break;
    }
    case Qt::Key_Backspace:
    // Delete and Backspace start removal only for a registered row, and
    // onButtonRemoveAccountClicked asks before removing.
    case Qt::Key_Delete:
        if (selected && selected->isCommunityRegistered())
            selected->onButtonRemoveAccountClicked();
        break;
    default:
        break;
    }
}

} // namespace desktop_ui
