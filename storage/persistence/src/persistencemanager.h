// The single entry point of local storage: opens the signed-in account's
// database at every sign-in (login step 0), brings its schema up to date and
// hands the connection to the seven stores, which callers then reach through
// the getters and use directly on the GUI thread.
#pragma once

#include "shared/manager.h"

#include <QString>

#include <functional>

namespace persistence {

class FilesContainer;
class CallHistoryContainer;
class ChatHistoryContainer;
class UserSettingsContainer;
class ChatWindowStateContainer;
class ChatWallpaperContainer;
class RosterContainer;

class PersistenceManager : public shared::Manager
{
    Q_OBJECT
public:
    // The process-wide manager; the stores exist from this first call on.
    static PersistenceManager* getInstance();

    // The getters never return null; the manager keeps ownership.
    virtual FilesContainer* getFilesContainer() const = 0;
    virtual CallHistoryContainer* getCallHistoryContainer() const = 0;
    virtual ChatHistoryContainer* getChatHistoryContainer() const = 0;
    virtual UserSettingsContainer* getUserSettingsContainer() const = 0;
    virtual ChatWindowStateContainer* getChatWindowStateContainer() const = 0;
    virtual ChatWallpaperContainer* getChatWallpaperContainer() = 0;
    virtual RosterContainer* getRosterContainer() const = 0;

    // The signed-in user's JID as text, asked at every start. The session
    // layer registers it at start-up: storage sits below it and cannot ask
    // the session manager itself.
    using AccountJidProvider = std::function<QString()>;
    void setAccountJidProvider(AccountJidProvider provider) { m_accountJidProvider = std::move(provider); }

protected:
    QString currentAccountJid() const { return m_accountJidProvider ? m_accountJidProvider() : QString(); }

private:
    AccountJidProvider m_accountJidProvider;
};

} // namespace persistence
