// Asks the service's token component for the address of one of its web
// pages (the avatar shop or the home page) and announces the answer: the
// ready signal with the result and the address (an empty one after a
// time-out), or the error signal with the service's error code ("Unknown"
// when there is none to tell).
#pragma once

#include "command_library/transaction.h"

#include <QObject>
#include <QString>

namespace welkin {

class WelkinManager : public QObject
{
    Q_OBJECT
public:
    static WelkinManager* getInstance();
    // Installs the two token translators (kinds 80 and 81).
    static void registerTranslators();

    void requestAvatarShopUrl();
    void requestWelkinHomeUrl();

    // The time a request may take (60000 ms unless a test shortens it).
    void setRequestTimeout(int ms) { m_timeoutMs = ms; }

Q_SIGNALS:
    void notifyRequestAvatarShopUrlReady(command_library::Transaction::TransactionResult result, const QString& url);
    void notifyRequestAvatarShopUrlError(const QString& error);
    void notifyRequestWelkinHomeUrlReady(command_library::Transaction::TransactionResult result, const QString& url);
    void notifyRequestWelkinHomeUrlError(const QString& error);

public Q_SLOTS:
    void onRequestAvatarShopUrlReady(command_library::Transaction::TransactionResult result);
    void onRequestWelkinHomeUrlReady(command_library::Transaction::TransactionResult result);

private:
    WelkinManager() = default;
    int m_timeoutMs = 0;
};

} // namespace welkin
