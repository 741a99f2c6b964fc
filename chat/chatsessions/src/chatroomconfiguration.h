// The configuration form of a room (XEP-0045 owner form, XEP-0004): the
// server's form is imported into a working document, the values the client
// chose are merged with the server's, written back into the form's fields,
// and the fields go out one by one for the submit. Fields are never added:
// what the server did not offer is not sent.
//
// The working document's root is "Description"; its children are the form's
// elements ("title", "instructions", "field") as the server sent them.
// Values never reach the log: a form may hold the room's secret.
#pragma once

#include "command_library/chatcommands.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>

namespace chatsessions {

class ChatroomConfiguration
{
public:
    ChatroomConfiguration();

    void setPasswordProtectedRoom(const bool& value) { m_passwordProtectedRoom = value; }
    void setPersistentRoom(const bool& value) { m_persistentRoom = value; }
    void setMembersOnly(const bool& value) { m_membersOnly = value; }
    void setPublicRoom(const bool& value) { m_publicRoom = value; }
    void setRoomSecret(const QString& value) { m_roomSecret = value; }
    void setMaxUsers(const int& value) { m_maxUsers = value; }

    bool isPasswordProtectedRoom() const { return m_passwordProtectedRoom; }
    bool isPersistentRoom() const { return m_persistentRoom; }
    bool isMembersOnly() const { return m_membersOnly; }
    bool isPublicRoom() const { return m_publicRoom; }
    int getMaxUsers() const { return m_maxUsers; }
    QString getRoomName() const { return m_roomName; }
    QString getWhois() const { return m_whois; }

    // Takes the server's form (its "x" element) and merges its values: a
    // value the client chose (a true flag, a text) wins, one it left alone
    // takes the server's; a room made persistent keeps its four room-kind
    // values as a group.
    void setConfiguration(const QDomElement& form);
    // Writes the values into the form's fields.
    void updateConfiguration();
    // The fields to submit: every field with a "var", its type and all its
    // values; titles and instructions stay behind.
    QList<command_library::FormField> getFormFields() const;

    // The form's elements as text (no enclosing "x").
    QString getFormText() const { return m_formText; }

    // A copy of the working document, and its replacement.
    std::shared_ptr<QDomDocument> getQDomDocument() const;
    void setQDocument(std::shared_ptr<QDomDocument> document);

    // Field access on a working document by the field's "var" (compared
    // case-sensitively): reading takes the first field, writing sets the
    // first "value" of every field of that name (giving one to a field
    // offered without).
    static QString findValue(const QDomDocument& document, const QString& name);
    static QString getStringValue(const QDomDocument& document, const QString& name);
    static int getIntValue(const QDomDocument& document, const QString& name);
    static bool getBoolValue(const QDomDocument& document, const QString& name);
    static void setValue(QDomDocument& document, const QString& name, const QString& value);
    static void setStringValue(QDomDocument& document, const QString& name, const QString& value);
    static void setIntValue(QDomDocument& document, const QString& name, int value);
    static void setBoolValue(QDomDocument& document, const QString& name, bool value);

private:
    void refreshFormText();

    QString m_formText;
    QString m_roomName;
    QString m_roomDescription;
    bool m_changeSubject = false;
    int m_maxUsers = 0;
    bool m_publicRoom = false;
    bool m_persistentRoom = false;
    bool m_moderatedRoom = false;
    bool m_membersOnly = false;
    bool m_allowInvites = false;
    bool m_passwordProtectedRoom = false;
    QString m_roomSecret;
    QString m_whois;
    bool m_enableLogging = false;
    bool m_reservedNick = false;
    bool m_canChangeNick = false;
    bool m_registration = false;
    QString m_roomAdmins;
    QString m_roomOwners;

    QDomDocument m_document;
};

} // namespace chatsessions
