// The paid-call menu: the menu of the paid-call button in the contact header
// and the context menu of the phone-book group row. It offers a new phone
// contact (on the phone-book row only), the VoIP provider settings, buying
// credit and, while calls go through the paid-call service, the rates.
#pragma once

#include "ui/toolkit/safemessagebox.h"

namespace desktop_ui {

class VelmoraOutActionMenu : public SafeMenu
{
    Q_OBJECT
public:
    // addPhoneContact: whether "Add Phone Contact..." is offered. Whether
    // "Check Rates..." is offered follows the call route at building time.
    VelmoraOutActionMenu(QWidget* parent, bool addPhoneContact);
    ~VelmoraOutActionMenu() override;

protected Q_SLOTS:
    void onSettingProviderTriggered();
    void onBuyCreditTriggered();
    void onCheckRatesTriggered();
    void onAddPhoneContactTriggered();
};

} // namespace desktop_ui
