// What the user may do with a roster contact: folds the subscription, the
// contact's presence and network and the user's own client's capabilities
// into the contact's capability bits.
#pragma once

namespace roster {

class Contact;

class PolicyRules
{
public:
    static PolicyRules* getInstance();
    virtual ~PolicyRules();

    unsigned long getPolicyCapabilities(const Contact& contact, unsigned long capabilities) const;

private:
    PolicyRules() = default;
};

} // namespace roster
