// The two queries to the service's token component for the addresses of its
// web pages (the avatar shop and the home page). Each keeps the address the
// answer names.
#pragma once

#include "command_library/transaction.h"

#include <QString>

namespace command_library {

class WelkinUrlRequest : public Transaction
{
    Q_OBJECT
public:
    static constexpr int TIMEOUT = 60000;

    explicit WelkinUrlRequest(const CommandType& type);
    QString getUrl() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

private:
    QString m_url;
};

class AvatarShopUrlRequest : public WelkinUrlRequest
{
    Q_OBJECT
public:
    AvatarShopUrlRequest();
};

class WelkinHomeUrlRequest : public WelkinUrlRequest
{
    Q_OBJECT
public:
    WelkinHomeUrlRequest();
};

} // namespace command_library
