// The two privacy-list requests the client makes: the names of the account's
// lists with the default one, and the choice of the active list.
#pragma once

#include "command_library/transaction.h"

#include <QList>
#include <QString>

namespace command_library {

class RequestPrivacyLists : public Transaction
{
public:
    static constexpr int TIMEOUT = 120000;

    RequestPrivacyLists();

    void addPrivacyList(const QString& name) { m_lists.append(name); }
    QList<QString> getPrivacyLists() const { return m_lists; }
    void setDefaultPrivacyList(const QString& name) { m_default = name; }
    QString getDefaultPrivacyList() const { return m_default; }

private:
    QList<QString> m_lists;
    QString m_default;
};

class SetPrivacyList : public Transaction
{
public:
    static constexpr int TIMEOUT = 120000;

    // An empty name declines every list: the session then has no active list.
    explicit SetPrivacyList(QString listName);
    QString getListName() const { return m_listName; }

private:
    const QString m_listName;
};

} // namespace command_library
