// The send-file-or-message wizard: the user picks recipients, chooses a
// file and types a text; "Send" hands them to the upload dialog, which runs
// modally inside the OK handler and tells the wizard whether to return to
// the compose step or to close. The window is closed only after that modal
// run has returned, so it is never released under the dialog's feet.
#pragma once

#include "ui/pickers/contactselectionwindowcontroller.h"
#include "ui/pickers/sendmessageprogresswidget.h"

#include <QPointer>
#include <QString>

namespace roster {
class Contact;
}

namespace desktop_ui {

class SendMessageWidget;
class SendMessageWidgetController;

class SendMessageSelectionController : public ContactSelectionWindowController
{
    Q_OBJECT
public:
    // The capability bit of file-store messages.
    static constexpr unsigned long FILE_MESSAGE_CAPABILITY = 0x40;

    SendMessageSelectionController(ContactSelectionWindow* window, ContactList contacts, QString const& filePath);
    SendMessageSelectionController(ContactSelectionWindow* window, std::shared_ptr<roster::Contact> contact);
    ~SendMessageSelectionController() override;

    SendMessageWidget* messagePage() const { return m_page; }
    SendMessageWidgetController* messageController() const { return m_pageController; }
    SendMessageProgressWidget* progressWidget() const { return m_progress; }
    std::shared_ptr<roster::Contact> contact() const { return m_contact; }
    bool canGoBack() const { return m_back; }
    // The contacts the wizard was opened with and the chosen file.
    ContactList contacts() const { return preselected(); }
    QString file() const;

public Q_SLOTS:
    void on_buttonOKClicked() override;
    void on_buttonCancelClicked() override;
    void onOkButtonEnable(bool enable);
    void onFinished(bool back);
    void onSessionEnded(error_codes::SessionEndedCause cause) override;

private:
    void applyWindowSizes();
    void init(ContactList preselected);
    void updateInterface();
    void commitData();
    // Closes the window now, or right after the upload dialog's modal run.
    void closeWhenSafe();

    std::shared_ptr<roster::Contact> m_contact;
    QPointer<SendMessageProgressWidget> m_progress;
    SendMessageWidget* m_page = nullptr;
    SendMessageWidgetController* m_pageController = nullptr;
    bool m_back = true;
    bool m_inModalRun = false;
    bool m_closePending = false;
};

} // namespace desktop_ui
