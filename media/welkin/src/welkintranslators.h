// The token queries for the web pages' addresses: an "iq" get to
// "token.<server domain>" with the client's branch and version, built as
// DOM, and the reading of the answer, which must come to the signed-in
// user's full address with the query's id and hold a "velmora:token" query
// whose text is an https address.
#pragma once

#include "command_library/welkincommands.h"
#include "translator/translatorbase.h"

#include <QDomDocument>

namespace translator {

void registerWelkinTranslators();

class WelkinUrlTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;

    bool isIqElementValid(const QDomDocument& document, const CommandPtr& request) const;
    bool isQueryElementValid(const QDomDocument& document) const;
    QString getQueryElementValue(const QDomDocument& document) const;

protected:
    WelkinUrlTranslator(const char* requestName, QString category);
    // The command as this translator's request, or none.
    virtual std::shared_ptr<command_library::WelkinUrlRequest> narrow(const CommandPtr& command) const = 0;

private:
    const char* m_requestName;
    QString m_category;
};

class AvatarShopUrlTranslator : public WelkinUrlTranslator
{
public:
    AvatarShopUrlTranslator();

protected:
    std::shared_ptr<command_library::WelkinUrlRequest> narrow(const CommandPtr& command) const override;
};

class WelkinHomeUrlTranslator : public WelkinUrlTranslator
{
public:
    WelkinHomeUrlTranslator();

protected:
    std::shared_ptr<command_library::WelkinUrlRequest> narrow(const CommandPtr& command) const override;
};

} // namespace translator
