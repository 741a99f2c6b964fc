/*
 * Sets up the platform wizard window once the base has built it. The window no longer stays on
 * top, the Cancel button sits on the left, and the size grip is removed. Every page gets a shared
 * background, and the account page becomes the commit page.
 */
#include "ui/preferences/linux/firstrunwizard.h"

#include "logging/logmanager.h"
#include "ui/linux/platform.h"

#include <QCoreApplication>

namespace desktop_ui {

FirstRunWizard::FirstRunWizard(std::shared_ptr<object_library::JabberId> domain)
    : FirstRunWizardBase(std::move(domain))
{
    LOG_ENTRY(MEMORY) << "FirstRunWizard(domain)";
    m_window->setWindowFlags(m_window->windowFlags() & ~Qt::WindowStaysOnTopHint);
    m_window->setOption(QWizard::CancelButtonOnLeft, true);
    m_window->setOption(QWizard::NoCancelButton, false);
    // Called here rather than from the base constructor, because only a call from this constructor
    // reaches this override.
    initPages();
    Platform::getInstance()->removeSizeGrip(static_cast<QWidget*>(m_window.data()));
}

FirstRunWizard::~FirstRunWizard()
{
    LOG_ENTRY(MEMORY) << "~FirstRunWizard()";
}

void FirstRunWizard::initPages()
{
    const QPixmap background(QStringLiteral(":/first_run/wizard_background.png"));
    for (int id : {PAGE_COMMUNITIES, PAGE_CREATE_ACCOUNT, PAGE_PREFERENCES}) {
        // page() returns null for an id that was never added, so missing pages are skipped.
        if (QWizardPage* page = m_window->page(id))
            page->setPixmap(QWizard::BackgroundPixmap, background);
    }
    if (QWizardPage* page = m_window->page(PAGE_CREATE_ACCOUNT)) {
        // Once the user continues past this page, the wizard offers no way back to it.
        page->setCommitPage(true);
        page->setButtonText(QWizard::CommitButton, QCoreApplication::translate("CreateAccount", "Continue"));
    }
}

} // namespace desktop_ui
