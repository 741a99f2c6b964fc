/*
 * Registers the shared-pointer record types and the enumerations that travel through queued Qt
 * signals, each under the type name that signal and slot signatures spell. A queued connection
 * copies its arguments into an event, and it can do so only for types known to the meta-type
 * system by the name it sees. Registering a type already known returns its existing id.
 */
#include "object_library/metatypes.h"

#include "object_library/availabilitydata.h"
#include "object_library/avatardata.h"
#include "object_library/chathistorydata.h"
#include "object_library/filestorefiledata.h"
#include "object_library/jabberid.h"
#include "object_library/messagedata.h"
#include "object_library/phonebookentry.h"
#include "object_library/phonebooknumber.h"
#include "object_library/profiledata.h"
#include "object_library/rosteritemdata.h"
#include "object_library/roomparticipantdata.h"
#include "object_library/searchdata.h"

#include <QMetaType>

namespace object_library {

void registerMetaTypes()
{
    qRegisterMetaType<std::shared_ptr<JabberId>>("shared_ptr<JabberId>");
    qRegisterMetaType<std::shared_ptr<AvailabilityData>>("shared_ptr<AvailabilityData>");
    qRegisterMetaType<std::shared_ptr<MessageData>>("shared_ptr<MessageData>");
    qRegisterMetaType<std::shared_ptr<ChatMessageData>>("shared_ptr<ChatMessageData>");
    qRegisterMetaType<std::shared_ptr<NormalMessageData>>("shared_ptr<NormalMessageData>");
    qRegisterMetaType<std::shared_ptr<AvatarData>>("shared_ptr<AvatarData>");
    qRegisterMetaType<std::shared_ptr<ProfileData>>("shared_ptr<ProfileData>");
    qRegisterMetaType<std::shared_ptr<RosterItemData>>("shared_ptr<RosterItemData>");
    qRegisterMetaType<std::shared_ptr<ChatHistoryData>>("shared_ptr<ChatHistoryData>");
    qRegisterMetaType<std::shared_ptr<FilestoreFileData>>("shared_ptr<FilestoreFileData>");
    qRegisterMetaType<std::shared_ptr<RoomParticipantData>>("shared_ptr<RoomParticipantData>");
    qRegisterMetaType<std::shared_ptr<PhonebookEntry>>("shared_ptr<PhonebookEntry>");
    qRegisterMetaType<std::shared_ptr<PhonebookNumber>>("shared_ptr<PhonebookNumber>");
    qRegisterMetaType<std::shared_ptr<ObjectData>>("shared_ptr<ObjectData>");
    qRegisterMetaType<PresenceStatusEnum>("PresenceStatusEnum");
    qRegisterMetaType<ChatStateEnum>("ChatStateEnum");
    // The two plain enumerations are registered under namespace-qualified names, matching how the
    // slot onRateRetrieved spells object_library::CallRateResponseCode.
    qRegisterMetaType<NotificationState>("object_library::NotificationState");
    // CallRateResponseCode is an alias of int, so this line registers a further name for int
    // rather than a new type.
    qRegisterMetaType<CallRateResponseCode>("object_library::CallRateResponseCode");
}

} // namespace object_library
