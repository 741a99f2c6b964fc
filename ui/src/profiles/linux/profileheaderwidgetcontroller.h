// The desktop profile header: fills the contact header, edits and saves the
// roster name in place, and opens the display picture on a click.
#pragma once

#include "ui/profiles/profileheaderwidget.h"

#include <QByteArray>

namespace desktop_ui {

class ProfileHeaderWidgetController : public ProfileHeaderWidgetControllerBase
{
    Q_OBJECT
public:
    static constexpr int showingWidth = 160;
    static constexpr int editingWidth = 215;

    ProfileHeaderWidgetController(ProfileHeaderWidget* view, std::shared_ptr<object_library::PhonebookEntry> entry);
    ProfileHeaderWidgetController(ProfileHeaderWidget* view, std::shared_ptr<object_library::JabberId> jid);
    ProfileHeaderWidgetController(ProfileHeaderWidget* view, std::shared_ptr<shared::ContactBase> contact);

    bool saveContactData() override;
    void editContactHeader() override;
    void initContactHeader() override;
    void initPhoneHeader() override;
    virtual void onContactUpdated();

    void enableBigAvatar();

Q_SIGNALS:
    void notifyContactSaveRequest();

public Q_SLOTS:
    void onAvatarDataChanged(QByteArray data);
    void onContactChanged(const shared::ContactBase& contact);
    void onAvatarClicked();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

} // namespace desktop_ui
