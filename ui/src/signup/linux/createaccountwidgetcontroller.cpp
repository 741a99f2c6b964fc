/*
 * Adds a progress sheet to the base form logic. The constructor makes the dialog at once.
 * stopProgress hides the dialog and schedules its deletion, and showProgress and setProgressText
 * make a new one when none is held. A Cancel click only hides the sheet and emits closeWizard.
 * Because m_progress is a QPointer, it reads null once the dialog is destroyed by any route.
 */
#include "ui/signup/linux/createaccountwidgetcontroller.h"

#include "logging/logmanager.h"
#include "ui/signup/createaccountwidget.h"
#include "ui/signup/progressdialog.h"

namespace desktop_ui {

CreateAccountWidgetController::CreateAccountWidgetController(CreateAccountWidget* view,
                                                             std::shared_ptr<object_library::JabberId> domain)
    : CreateAccountWidgetControllerBase(view, std::move(domain))
{
    LOG_ENTRY(MEMORY) << "CreateAccountWidgetController( parent, domain)";
    makeDialog();
}

CreateAccountWidgetController::~CreateAccountWidgetController()
{
    LOG_ENTRY(MEMORY) << "~CreateAccountWidgetController()";
}

void CreateAccountWidgetController::makeDialog()
{
    m_progress = new ProgressDialog(m_view);
    // Routing cancelled to this slot is what lets the sheet's Cancel button close the wizard.
    connect(m_progress.data(), &ProgressDialog::cancelled, this,
            &CreateAccountWidgetController::onProgressDialogCanceled);
}

void CreateAccountWidgetController::showProgress(const QString& text)
{
    if (!m_progress)
        makeDialog();
    m_progress->setText(text);
    m_progress->progess(true);
    m_progress->show();
}

void CreateAccountWidgetController::setProgressText(const QString& text)
{
    if (!m_progress)
        makeDialog();
    m_progress->setText(text);
}

void CreateAccountWidgetController::stopProgress()
{
    if (!m_progress)
        return;
    m_progress->progess(false);
    m_progress->hide();
    // Cuts this dialog off from onProgressDialogCanceled. A cancelled signal that arrives before
    // the deferred deletion then can no longer emit closeWizard.
    disconnect(m_progress.data(), &ProgressDialog::cancelled, this, nullptr);
    // Cancel may be the button whose click is being delivered.
    m_progress->deleteLater();
    // Dropping the pointer now, rather than on destruction, makes the next showProgress build a
    // fresh dialog instead of reusing the one queued for deletion.
    m_progress = nullptr;
}

void CreateAccountWidgetController::onProgressDialogCanceled()
{
    if (!m_progress)
        return;
    // Only hides the sheet and does not delete it, so m_progress stays set and a later
    // showProgress reuses it.
    m_progress->hide();
    Q_EMIT closeWizard();
}

} // namespace desktop_ui
