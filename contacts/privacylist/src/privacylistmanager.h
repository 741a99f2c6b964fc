// Invisibility through the server's privacy lists. At sign-in the manager
// learns which lists the account has and which one is the default; the
// signed-in user then asks it to make the list named "invisible" active, or
// to leave it for the default list. It never reads, creates or changes a
// list: what "invisible" holds is the server's affair.
//
// An invisible list asked for before the names are known is remembered and
// made active when they arrive; choosing the default list cancels it. A
// refused or unanswered activation is announced, so that the windows can
// tell the user.
#pragma once

#include "command_library/transaction.h"
#include "shared/manager.h"

#include <QList>
#include <QString>

namespace privacylist {

class PrivacyListManager : public shared::Manager
{
    Q_OBJECT
public:
    static PrivacyListManager* getInstance();

    static const QString INVISIBLE_LIST_NAME;

    // Asks for the account's lists and reports success at once.
    void startup() override;
    void shutdown() override;

    // Whether the list names were obtained since the last startup().
    bool getEnabled() const { return m_enabled; }
    QList<QString> getPrivacyLists() const { return m_lists; }
    QString getDefaultListName() const { return m_default; }
    // Whether an invisible list waits for the list names.
    bool isInvisibleListPending() const { return m_invisiblePending; }

    void setInvisibleList();
    void setDefaultList();

    // The time-out of both requests (their own 120000 ms unless changed).
    void setTransactionTimeout(int milliseconds) { m_timeout = milliseconds; }

    // Adds the manager to its login step (4).
    static void registerLoginStep();

Q_SIGNALS:
    // The server refused the activation of a list, or did not answer it; an
    // empty name stands for leaving every list. Also emitted when the
    // invisible list that was waiting turns out not to exist.
    void notifyActivationFailed(QString listName);

public Q_SLOTS:
    void onRequestReady(command_library::Transaction::TransactionResult transactionResult);
    void onSetListRequestReady(command_library::Transaction::TransactionResult transactionResult);

private:
    PrivacyListManager();
    void activate(const QString& listName);
    void sendInvisibleList();

    QList<QString> m_lists;
    QString m_default;
    bool m_enabled = false;
    bool m_invisiblePending = false;
    int m_timeout = 0;
};

} // namespace privacylist
