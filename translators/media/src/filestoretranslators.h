// The exchanges with the service's file store ("saf.<server domain>") other
// than uploads: the list of stored files, the download address of one, the
// delete and the forward, and the notice of a newly stored file. Also hands
// every file-store translator, uploads included, to the command bus: the
// group installs its hook with the translator loader, which creates one
// translator per kind. Called once at start-up, before or after the
// translator manager exists.
#pragma once

#include "translator/translatorbase.h"

#include <QDateTime>
#include <QDomElement>
#include <QString>

#include <memory>

namespace object_library {
class FilestoreFileData;
}

namespace translator {

void registerFilestoreTranslators();

namespace filestore_file {

// A time of the store: ISO 8601 in UTC, usually followed by ".000Z" (every
// occurrence of that text is dropped first), given back in local time;
// invalid when it does not read.
QDateTime readTime(const QString& text);

// The size attribute: an unsigned 32-bit decimal. Sizes the record cannot
// hold are kept at the largest it can; ok is false (and the size 0) for
// anything that is no such number.
int readSize(const QString& text, bool* ok);

// A "file" element read into a new received, unread record; none when it
// lacks its name or size. A notice compares the form's field names trimmed,
// a list answer as they stand.
std::shared_ptr<object_library::FilestoreFileData> readFile(const QDomElement& file, bool trimFieldNames);

// The download address as the store escapes it once more inside the
// attribute: "&amp;", "&lt;", "&gt;" and "&quot;" undone in a single pass,
// so "&amp;lt;" gives "&lt;".
QString unescapeUrl(const QString& text);

} // namespace filestore_file

// The requests build their text from a fixed template whose placeholders are
// filled in one pass with escaped values, so text that a value brings in is
// never taken for a placeholder or for markup.
class FilestoreListTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class FilestoreGetTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class FilestoreDeleteTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

class FilestoreForwardTranslator : public TranslatorBase
{
public:
    StanzaPtr translateCommand(CommandPtr command) override;
    command_library::Transaction::TransactionResult translateResult(CommandPtr command, StanzaPtr reply) override;
};

// The store's notice of a newly stored file. Taken only from the store's own
// address ("saf.<server domain>", without a node): a notice from anyone else
// gives no command, so nothing is stored and no receipt is sent for it.
class FilestoreFileReceivedTranslator : public TranslatorBase
{
public:
    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
};

} // namespace translator
