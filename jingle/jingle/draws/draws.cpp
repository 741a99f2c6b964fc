// Prints one ICE user fragment, password, session id and IQ id, as a fresh
// process draws them, for the test that starts two at once.
#include "jingle/JingleStanza.h"
#include "jingle/JingleTransport.h"
#include "jingle/Osa.h"

#include <cstdio>
#include <memory>

int main()
{
    CJingleTransport transport(EJingleTransportIceUdp);
    std::unique_ptr<QString> sessionId(COsa::StringAlloc(COsa::RandomNumber()));
    std::unique_ptr<QString> iqId(CJingleStanza::NewIqId());
    std::printf("%s %s %s %s\n", qPrintable(*transport.Ufrag()), qPrintable(*transport.Pwd()),
                qPrintable(*sessionId), qPrintable(*iqId));
    return 0;
}
