// The signed-in user's own profile: fetched like any contact's, edited in a
// staged copy of the whole profile and stored with one request. Readers see
// the values the server last confirmed until a save succeeds.
//
// A store replaces the whole stored profile, so a save goes over the profile
// as last read from the server: when the read asked at sign-in failed or is
// still unanswered, the save reads it first and puts the edits on top of it,
// or fails without sending anything. The edits stay staged until a save
// confirms them.
#pragma once

#include "command_library/transaction.h"
#include "shared_holders/profilebase.h"

#include <QMap>

namespace command_library {
class GetProfile;
}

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

private Q_SLOTS:
    void onStoredProfileRead(command_library::Transaction::TransactionResult result);

protected:
    void processErrorResponse() override;

private:
    void copyProfileData();
    void request(int minimumSeconds);
    // The stored profile as last read with the edits on top, sent.
    void sendSave();

    std::shared_ptr<object_library::ProfileData> m_modifiedData;
    bool m_modified = false;
    // The fields edited since the last save that confirmed them all.
    QMap<QString, QString> m_edits;
    // The copy the pending save sent, and whether edits followed it.
    std::shared_ptr<object_library::ProfileData> m_sentData;
    bool m_editedSinceSent = false;
    // The read of the stored profile a save waits for.
    std::shared_ptr<command_library::GetProfile> m_readBeforeSave;
};

} // namespace account_manager
