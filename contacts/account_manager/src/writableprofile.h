// The signed-in user's own profile: fetched like any contact's, edited in a
// staged copy of the whole profile and stored with one request. Readers see
// the values the server last confirmed until a save succeeds.
#pragma once

#include "command_library/transaction.h"
#include "shared_holders/profilebase.h"

namespace account_manager {

class WritableProfile : public shared::ProfileBase
{
    Q_OBJECT
public:
    static constexpr int MINIMUM_REFRESH_SECONDS = 30;

    explicit WritableProfile(std::shared_ptr<object_library::JabberId> jid);

    void setField(const QString& key, const QString& value);
    void save();
    void discardChanges();
    bool isModified() const { return m_modified; }

    void refresh() override;
    void refreshNow() override;

Q_SIGNALS:
    void notifyProfileSaved(bool successful);

public Q_SLOTS:
    void onTransactionReady(command_library::Transaction::TransactionResult result);

protected:
    void processErrorResponse() override;

private:
    void copyProfileData();
    void request(int minimumSeconds);

    std::shared_ptr<object_library::ProfileData> m_modifiedData;
    bool m_modified = false;
    // The copy the pending save sent, and whether edits followed it.
    std::shared_ptr<object_library::ProfileData> m_sentData;
    bool m_editedSinceSent = false;
};

} // namespace account_manager
