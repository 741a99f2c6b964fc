/*
 * Holds a room's configuration form as a DOM document under a "Description" root, alongside typed
 * copies of its well-known fields. setConfiguration copies a server form's children into a fresh
 * document and fills each typed member only where it is still empty or false, so values chosen
 * beforehand survive. updateConfiguration writes the members back into the matching fields.
 * refreshFormText rebuilds a text copy of the fields after every change to the document. The
 * static getters and setters find fields by their "var" attribute: getters read the first match,
 * setters rewrite every match.
 */
#include "chatroomconfiguration.h"

#include "logging/logmanager.h"

#include <QTextStream>

namespace chatsessions {

namespace {

const QString ROOT = QStringLiteral("Description");
const QString FIELD = QStringLiteral("field");
const QString VALUE = QStringLiteral("value");
const QString VAR = QStringLiteral("var");

const QString ROOM_NAME = QStringLiteral("muc#roomconfig_roomname");
const QString ROOM_DESCRIPTION = QStringLiteral("muc#roomconfig_roomdesc");
const QString CHANGE_SUBJECT = QStringLiteral("muc#roomconfig_changesubject");
const QString MAX_USERS = QStringLiteral("muc#roomconfig_maxusers");
const QString PUBLIC_ROOM = QStringLiteral("muc#roomconfig_publicroom");
const QString PERSISTENT_ROOM = QStringLiteral("muc#roomconfig_persistentroom");
const QString MODERATED_ROOM = QStringLiteral("muc#roomconfig_moderatedroom");
const QString MEMBERS_ONLY = QStringLiteral("muc#roomconfig_membersonly");
const QString ALLOW_INVITES = QStringLiteral("muc#roomconfig_allowinvites");
const QString PASSWORD_PROTECTED = QStringLiteral("muc#roomconfig_passwordprotectedroom");
const QString ROOM_SECRET = QStringLiteral("muc#roomconfig_roomsecret");
const QString WHOIS = QStringLiteral("muc#roomconfig_whois");
const QString ENABLE_LOGGING = QStringLiteral("muc#roomconfig_enablelogging");
const QString RESERVED_NICK = QStringLiteral("x-muc#roomconfig_reservednick");
const QString CAN_CHANGE_NICK = QStringLiteral("x-muc#roomconfig_canchangenick");
const QString REGISTRATION = QStringLiteral("x-muc#roomconfig_registration");
const QString ROOM_ADMINS = QStringLiteral("muc#roomconfig_roomadmins");
const QString ROOM_OWNERS = QStringLiteral("muc#roomconfig_roomowners");

// Starts with the bare root so lookups on a configuration that has not yet received a form find no
// field and return empty, 0 or false.
QDomDocument emptyDocument()
{
    QDomDocument document;
    document.appendChild(document.createElement(ROOT));
    return document;
}

// The fields from the first "field" child of the root on, whatever their
// names, as the form holds them.
template <typename Visit>
void forEachField(const QDomDocument& document, const QString& name, Visit visit)
{
    const QDomElement root = document.firstChildElement(ROOT);
    for (QDomElement element = root.firstChildElement(FIELD); !element.isNull();
         element = element.nextSiblingElement()) {
        // A visitor returning false stops the walk, so it sees only the first matching field;
        // returning true lets it reach every match.
        if (element.attribute(VAR) == name && !visit(element))
            return;
    }
}

// Fills only an empty member: a name set before the form arrived, say "Lab", is kept even if the
// form offers "Team".
void takeText(QString& member, const QDomDocument& document, const QString& name)
{
    if (member.isEmpty())
        member = ChatroomConfiguration::getStringValue(document, name);
}

// A flag already true stays true whatever the form says; only a false one is read from the form.
void takeFlag(bool& member, const QDomDocument& document, const QString& name)
{
    if (!member)
        member = ChatroomConfiguration::getBoolValue(document, name);
}

} // namespace

ChatroomConfiguration::ChatroomConfiguration() : m_document(emptyDocument()) {}

void ChatroomConfiguration::setConfiguration(const QDomElement& form)
{
    // Only the form's children are kept, re-rooted under "Description", and importNode deep-copies
    // them into the new document.
    QDomDocument document = emptyDocument();
    QDomElement root = document.documentElement();
    for (QDomElement child = form.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        root.appendChild(document.importNode(child, true));
    m_document = document;
    // Done before the members are read so the text matches the form exactly as the server sent it.
    refreshFormText();
    LOG_ENTRY(INFO) << "\n ChatroomConfiguration::setConfiguration \n "
                    << root.elementsByTagName(FIELD).size() << " fields";

    takeText(m_roomName, m_document, ROOM_NAME);
    takeText(m_roomDescription, m_document, ROOM_DESCRIPTION);
    takeText(m_roomSecret, m_document, ROOM_SECRET);
    takeText(m_whois, m_document, WHOIS);
    takeText(m_roomAdmins, m_document, ROOM_ADMINS);
    takeText(m_roomOwners, m_document, ROOM_OWNERS);
    // These four are read together and only while the room is not yet marked persistent: once it
    // is, public, persistent, maximum users and members-only all keep their current values.
    if (!m_persistentRoom) {
        m_publicRoom = getBoolValue(m_document, PUBLIC_ROOM);
        m_persistentRoom = getBoolValue(m_document, PERSISTENT_ROOM);
        m_maxUsers = getIntValue(m_document, MAX_USERS);
        m_membersOnly = getBoolValue(m_document, MEMBERS_ONLY);
    }
    takeFlag(m_changeSubject, m_document, CHANGE_SUBJECT);
    takeFlag(m_moderatedRoom, m_document, MODERATED_ROOM);
    takeFlag(m_allowInvites, m_document, ALLOW_INVITES);
    takeFlag(m_passwordProtectedRoom, m_document, PASSWORD_PROTECTED);
    takeFlag(m_enableLogging, m_document, ENABLE_LOGGING);
    takeFlag(m_reservedNick, m_document, RESERVED_NICK);
    takeFlag(m_canChangeNick, m_document, CAN_CHANGE_NICK);
    takeFlag(m_registration, m_document, REGISTRATION);
}

void ChatroomConfiguration::updateConfiguration()
{
    // Empty texts are skipped, so the form keeps the server's value for any text the user left
    // unset.
    const std::pair<const QString*, const QString*> texts[] = {
        {&ROOM_NAME, &m_roomName},   {&ROOM_DESCRIPTION, &m_roomDescription}, {&ROOM_SECRET, &m_roomSecret},
        {&WHOIS, &m_whois},          {&ROOM_ADMINS, &m_roomAdmins},           {&ROOM_OWNERS, &m_roomOwners},
    };
    for (const auto& [name, value] : texts) {
        if (!value->isEmpty())
            setStringValue(m_document, *name, *value);
    }
    // Zero keeps the form's own maximum.
    if (m_maxUsers != 0)
        setIntValue(m_document, MAX_USERS, m_maxUsers);
    // Flags are always written, as "1" or "0", so a false member overwrites a true value in the
    // form.
    const std::pair<const QString*, bool> flags[] = {
        {&CHANGE_SUBJECT, m_changeSubject},     {&PUBLIC_ROOM, m_publicRoom},
        {&PERSISTENT_ROOM, m_persistentRoom},   {&MODERATED_ROOM, m_moderatedRoom},
        {&MEMBERS_ONLY, m_membersOnly},         {&ALLOW_INVITES, m_allowInvites},
        {&PASSWORD_PROTECTED, m_passwordProtectedRoom}, {&ENABLE_LOGGING, m_enableLogging},
        {&RESERVED_NICK, m_reservedNick},       {&CAN_CHANGE_NICK, m_canChangeNick},
        {&REGISTRATION, m_registration},
    };
    // setValue only rewrites fields the form already has, so a name the server did not offer is
    // never added.
    for (const auto& [name, value] : flags)
        setBoolValue(m_document, *name, value);
    // Keeps the text copy in step with the values just written.
    refreshFormText();
}

QList<command_library::FormField> ChatroomConfiguration::getFormFields() const
{
    QList<command_library::FormField> fields;
    const QDomElement root = m_document.firstChildElement(ROOT);
    // Unlike forEachField, this walk skips siblings not named "field".
    for (QDomElement field = root.firstChildElement(FIELD); !field.isNull();
         field = field.nextSiblingElement(FIELD)) {
        // Fields without a "var" (such as labels or instructions) cannot be addressed and are left
        // out.
        if (field.attribute(VAR).isEmpty())
            continue;
        command_library::FormField entry{field.attribute(VAR), field.attribute(QStringLiteral("type")), {}};
        // Every value child is collected, so a list field such as the admins yields one entry per
        // value.
        for (QDomElement value = field.firstChildElement(VALUE); !value.isNull();
             value = value.nextSiblingElement(VALUE))
            entry.values << value.text();
        fields << entry;
    }
    return fields;
}

std::shared_ptr<QDomDocument> ChatroomConfiguration::getQDomDocument() const
{
    // QDomDocument copies share their nodes, so a deep clone keeps a caller's edits from reaching
    // m_document.
    return std::make_shared<QDomDocument>(m_document.cloneNode(true).toDocument());
}

void ChatroomConfiguration::setQDocument(std::shared_ptr<QDomDocument> document)
{
    // A null document or one without the "Description" root falls back to the empty form;
    // otherwise a deep copy is taken for the same reason as in getQDomDocument.
    m_document = document && !document->firstChildElement(ROOT).isNull()
                     ? document->cloneNode(true).toDocument()
                     : emptyDocument();
    refreshFormText();
    LOG_ENTRY(DEBUG) << "\n ChatroomConfiguration::setQDocument \n "
                     << m_document.documentElement().elementsByTagName(FIELD).size() << " fields";
}

void ChatroomConfiguration::refreshFormText()
{
    QString text;
    for (QDomElement child = m_document.firstChildElement(ROOT).firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // Each child is saved with an indent of one and appended to text; the root element itself
        // is not written.
        QTextStream stream(&text);
        child.save(stream, 1);
    }
    m_formText = text;
}

QString ChatroomConfiguration::findValue(const QDomDocument& document, const QString& name)
{
    QString result;
    forEachField(document, name, [&](const QDomElement& field) {
        result = field.firstChildElement(VALUE).text();
        // Stops at the first field with that name; with no such field or no value child the result
        // stays empty.
        return false;
    });
    return result;
}

QString ChatroomConfiguration::getStringValue(const QDomDocument& document, const QString& name)
{
    return findValue(document, name);
}

int ChatroomConfiguration::getIntValue(const QDomDocument& document, const QString& name)
{
    return findValue(document, name).toInt();
}

bool ChatroomConfiguration::getBoolValue(const QDomDocument& document, const QString& name)
{
    const QString text = findValue(document, name);
    // "true" and any non-zero number count as true: "1" gives true, while "false", "0" and an
    // empty value give false.
    return text == QLatin1String("true") || text.toInt() != 0;
}

void ChatroomConfiguration::setValue(QDomDocument& document, const QString& name, const QString& value)
{
    forEachField(document, name, [&](QDomElement field) {
        QDomElement fresh = document.createElement(VALUE);
        fresh.appendChild(document.createTextNode(value));
        const QDomElement old = field.firstChildElement(VALUE);
        // A field offered without value (Prosody leaves false flags empty)
        // gets one: otherwise a chosen value never reaches the server.
        if (old.isNull())
            field.appendChild(fresh);
        else
            field.replaceChild(fresh, old);
        // Returning true lets the walk continue, so every field with that name receives the new
        // value.
        return true;
    });
}

void ChatroomConfiguration::setStringValue(QDomDocument& document, const QString& name, const QString& value)
{
    setValue(document, name, value);
}

void ChatroomConfiguration::setIntValue(QDomDocument& document, const QString& name, int value)
{
    setValue(document, name, QString::number(value));
}

void ChatroomConfiguration::setBoolValue(QDomDocument& document, const QString& name, bool value)
{
    // Booleans are written as digits, which getBoolValue reads back through toInt.
    setValue(document, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace chatsessions
