/*
 * Constructs the two privacy-list requests with their TIMEOUT of 120000; the list names and the
 * default start empty until they are filled in.
 */
#include "privacylistcommands.h"

namespace command_library {

RequestPrivacyLists::RequestPrivacyLists()
    : Transaction(REQUEST_PRIVACY_LISTS, TIMEOUT, true)
{
}

SetPrivacyList::SetPrivacyList(QString listName)
    : Transaction(SET_PRIVACY_LIST, TIMEOUT, true)
    , m_listName(std::move(listName))
{
}

} // namespace command_library
