// The first-run wizard on this platform: its buttons, its background and
// the commit page.
#pragma once

#include "ui/preferences/firstrunwizardbase.h"

namespace desktop_ui {

class FirstRunWizard : public FirstRunWizardBase
{
    Q_OBJECT
public:
    explicit FirstRunWizard(std::shared_ptr<object_library::JabberId> domain);
    ~FirstRunWizard() override;

protected:
    void initPages() override;
};

} // namespace desktop_ui
