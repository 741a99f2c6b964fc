// libFuzzer target for the stream parser: the input is cut into chunks whose
// sizes come from its first bytes and fed behind a stream header. The parser
// must never crash, must hand over nothing after refusing the stream, and
// every stanza it hands over must serialise to well-formed XML.
#include "logging/logmanager.h"
#include "xmpp_connection/connectionxmlhandler.h"

#include <QCoreApplication>
#include <QDomDocument>

#include <cstdint>
#include <cstdlib>

namespace {

class Checker : public xmpp_connection::ConnectionXmlHandler::Receiver
{
public:
    void incomingStanza(std::shared_ptr<xmpp_connection::XMPPStanza> stanza) override
    {
        if (failed)
            std::abort();  // nothing may come after a refusal
        QDomDocument again;
        if (!again.setContent(stanza->toString()))
            std::abort();
    }
    void incomingStreamXml(const QString&) override {}
    void streamFailed(const QString&, const QString&) override
    {
        if (failed)
            std::abort();  // refused once only
        failed = true;
    }
    bool failed = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "parserfuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static const bool quiet = (logging::LogManager::getInstance()->setCurrentLevel(logging::DISABLE_ALL), true);
    (void)quiet;
    if (size < 2)
        return 0;
    Checker checker;
    xmpp_connection::ConnectionXmlHandler handler(checker);
    handler.setLimits(64 * 1024, 40);
    handler.feed(QByteArrayLiteral("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                   "xmlns:stream='http://etherx.jabber.org/streams'>"));
    const size_t step = 1 + data[0] % 64;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    for (int at = 0; at < input.size(); at += static_cast<int>(step))
        handler.feed(input.mid(at, static_cast<int>(step)));
    return 0;
}
