// Shows the contact list's layout, hover panel and offline filter on the
// Contact List page, applies the user's changes at once and follows the
// changes made elsewhere (the main window's View menu).
#pragma once

#include <QObject>
#include <QPointer>

namespace desktop_ui {

class SettingContactListWidget;

class SettingContactListWidgetController : public QObject
{
    Q_OBJECT
public:
    SettingContactListWidgetController(SettingContactListWidget* page, bool applyAtOnce);
    ~SettingContactListWidgetController() override;

    // Shows the stored view mode again.
    void updateCommonOptions();
    // Applies the layout and hover-panel choices of a page built without
    // the apply-at-once flag; gives that flag.
    bool saveContactListPage();

public Q_SLOTS:
    void onContactListPopoutChanged(int);
    void onShowOfflineChanged(int);
    void onHideOfflineContactsChanged(bool hidden);
    void onViewModeChanged(bool compact);
    void onViewModeToggled(bool checked);

private:
    void initializeContactListPage();
    void connectSignals();
    void showPreview(bool normal);

    QPointer<SettingContactListWidget> m_page;
    bool m_applyAtOnce = false;
};

} // namespace desktop_ui
