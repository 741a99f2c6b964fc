// The new-account form's controller on this platform: the logic, plus the
// progress sheet while the account is made and the sign-in runs.
#pragma once

#include "ui/signup/createaccountwidgetcontrollerbase.h"
#include "ui/signup/progressdialog.h"

#include <QPointer>

namespace desktop_ui {

class ProgressDialog;

class CreateAccountWidgetController : public CreateAccountWidgetControllerBase
{
    Q_OBJECT
public:
    CreateAccountWidgetController(CreateAccountWidget* view, std::shared_ptr<object_library::JabberId> domain);
    ~CreateAccountWidgetController() override;

    void stopProgress() override;
    void showProgress(const QString& text) override;
    void setProgressText(const QString& text) override;

    ProgressDialog* progressDialog() const { return m_progress; }

public Q_SLOTS:
    void onProgressDialogCanceled();

private:
    void makeDialog();

    QPointer<ProgressDialog> m_progress;
};

} // namespace desktop_ui
