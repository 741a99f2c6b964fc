// Stand-ins for a community (gateway) account row of the accounts page and
// its controller until they are built: a plain widget, and a controller with
// the two slots its context menu triggers (counted) and the showing of that
// menu.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace desktop_ui {

class CommunityActionMenu;

class CommunityRegistrationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CommunityRegistrationWidget(QWidget* parent);
};

class CommunityRegistrationController : public QObject
{
    Q_OBJECT
public:
    explicit CommunityRegistrationController(CommunityRegistrationWidget* widget);
    ~CommunityRegistrationController() override;

    // Whether the community account is registered (drives the menu's look).
    void setRegistered(bool registered) { m_registered = registered; }
    // Builds the menu on first use, sets its entries for the account's state
    // and shows it at the point (global coordinates).
    void showActionMenu(const QPoint& globalPoint);
    CommunityActionMenu* actionMenu() const { return m_menu; }

    int detailsShown() const { return m_detailsShown; }
    int removalsAsked() const { return m_removalsAsked; }

public Q_SLOTS:
    // Shows the account's details form under the row.
    void onHeaderWidgetDblClicked();
    // Asks for confirmation and removes the account.
    void onButtonRemoveAccountClicked();

private:
    QPointer<CommunityRegistrationWidget> m_widget;
    CommunityActionMenu* m_menu = nullptr;
    bool m_registered = false;
    int m_detailsShown = 0;
    int m_removalsAsked = 0;
};

} // namespace desktop_ui
