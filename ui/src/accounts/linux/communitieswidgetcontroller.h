// The accounts list on this platform: lays the rows out in a scroll area of
// at most nine rows, keeps the count of accounts and of accounts online,
// and selects rows with the mouse and the keyboard.
#pragma once

#include "ui/accounts/communitieswidgetcontrollerbase.h"

class QEvent;

namespace desktop_ui {

class CommunitiesWidgetController : public CommunitiesWidgetControllerBase
{
    Q_OBJECT
public:
    explicit CommunitiesWidgetController(CommunitiesWidget* view);
    ~CommunitiesWidgetController() override;

    void init() override;
    void showAllCommunities() override;
    int getCommunitiesNeededHeight(int rowsHeight, int rowCount);
    bool isShowingWidgetOnTopOfCommunities() const { return m_showingWidgetOnTop; }
    int selectedIndex() const { return m_selectedIndex; }
    CommunityRegistrationController* getCommunityControllerAt(int index) const;
    void deselectCommunity(int index);

    bool eventFilter(QObject* object, QEvent* event) override;

public Q_SLOTS:
    void updateRegisteredOnlineCommunitiesCount();
    void updateShowingWidgetOntTopOfCommunities(bool showing);
    void onCommunityClicked(desktop_ui::CommunityRegistrationController* communityController);

private:
    void handleCommunitiesWidgetEvents(QEvent* event);
    void handleScrollAreaEvents(QEvent* event);

    bool m_showingWidgetOnTop = false;
    int m_selectedIndex = -1;
};

} // namespace desktop_ui
