// Presence both ways: show, status, priority and nickname, the service's
// capability tokens with the sender's device, the invisibility marker, the
// gateway reconnection request, and the deprecated notice of gateways.
// Presence is no transaction, so there is no reply to read.
#pragma once

#include "service_domains/devicetype.h"
#include "translator/translatorbase.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace translator {

class AvailabilityTranslator : public TranslatorBase
{
public:
    // Capability tokens to bits (incoming) and bits to tokens (outgoing).
    // The two directions are not mirror images.
    class CapabilitiesTranslator
    {
    public:
        CapabilitiesTranslator();
        virtual ~CapabilitiesTranslator();

        unsigned long getDefaultCapabilities() const;
        // The default set with the bits of every known token added.
        unsigned long findByStringList(const QStringList& tokens) const;
        // The token text of each set bit that has one, in ascending bit order.
        QStringList findByCapabilities(unsigned long capabilities) const;

    private:
        QMap<QString, unsigned long> m_tokenToBits;
        QMap<unsigned long, QString> m_bitToToken;
    };

    class DeviceTranslator
    {
    public:
        DeviceTranslator();
        virtual ~DeviceTranslator();

        // 0 for a token that names no device.
        shared::DeviceType getDeviceFromString(QString token) const;
        // The first token, alphabetically, written for the device; empty
        // when there is none.
        QString getStringFromDevice(shared::DeviceType device) const;

    private:
        QMap<QString, shared::DeviceType> m_devices;
        QMap<QString, shared::DeviceType> m_incomingOnly;
    };

    AvailabilityTranslator();

    CommandPtr translateXmppStanza(command_library::CommandType type, StanzaPtr stanza) override;
    StanzaPtr translateCommand(CommandPtr command) override;

    const CapabilitiesTranslator& capabilities() const { return m_capabilities; }
    const DeviceTranslator& devices() const { return m_devices; }

private:
    const CapabilitiesTranslator m_capabilities;
    const DeviceTranslator m_devices;
};

} // namespace translator
