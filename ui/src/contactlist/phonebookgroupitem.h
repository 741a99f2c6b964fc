// The phone book as the first top-level row of the contact tree (row 0),
// with one child row per phone-book entry. It fills once the phone-book
// manager has started and its phone book is loaded, which may come after the
// tree was built.
#pragma once

#include "ui/contactlist/contactlistitembase.h"

#include "error_codes/errorcodes.h"
#include "shared_holders/datacontainer.h"

namespace desktop_ui {

class PhonebookFeed;

class PhoneBookGroupItem : public GroupItemBase
{
    Q_OBJECT
public:
    explicit PhoneBookGroupItem(ContactListModel* model);
    ~PhoneBookGroupItem() override;

    QSharedPointer<QMenu> getMenu(QWidget* parent) override;
    QString getName() const override;

    void updateFilter();
    void loadPhonebook();
    void loadPhones();

public Q_SLOTS:
    void onPhonebookStateChanged(shared::DataContainerStates oldState, shared::DataContainerStates newState);
    void onPhonebookEntryRemoved(std::shared_ptr<object_library::PhonebookEntry> entry);
    void onPhonebookEntryAdded(std::shared_ptr<object_library::PhonebookEntry> entry);
    void onPhonebookManagerStarted();
    void onPhonebookManagerStartFailed(error_codes::SignInError error);

private:
    PhonebookFeed* m_feed;
};

} // namespace desktop_ui
