// Directory search: a submitted data form, with result-set paging when asked
// for, and the answer read into the reported columns, the result rows, the
// paging values and the form type.
#pragma once

#include "translator/translatorbase.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QString>

namespace translator {

// Finds elements by a "/"-separated path and reads texts and attributes of
// the first element that has them.
class SearchHelper
{
public:
    static SearchHelper* getInstance();
    virtual ~SearchHelper();

    QDomNodeList getNestedNodes(const QDomDocument& document, const QString& path) const;
    bool assignTextChild(const QDomNode& node, QString& out) const;
    bool assignTextChild(const QDomNode& node, int& out) const;
    bool assignTextChild(const QDomElement& element, const QString& tag, QString& out, const QString& ns) const;
    bool assignTextChild(const QDomElement& element, const QString& tag, int& out, const QString& ns) const;
    bool assignAttribute(const QDomElement& element, const QString& tag, const QString& attribute, QString& out,
                         const QString& ns) const;
    bool assignAttribute(const QDomElement& element, const QString& tag, const QString& attribute, int& out,
                         const QString& ns) const;

private:
    SearchHelper() = default;
};

class SearchTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

} // namespace translator
