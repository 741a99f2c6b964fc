// One content of a request: a name, the offered or agreed codecs and one
// transport. The phone names the contents of its offers and answers after
// the user's full JID; a received content carries whatever name the sender
// gave.
#pragma once

#include "jingle/Codec.h"
#include "jingle/JingleTransport.h"
#include "jingle/NcPointerArray.h"

#include <QString>

#include <memory>
#include <optional>

class CJingleContent
{
public:
    CJingleContent() = default;
    // A deep copy; null, with nothing left behind, when any part fails.
    static CJingleContent* New(const CJingleContent& source);

    CNcPointerArray<CCodec>& Codecs() { return iCodecs; }
    const CNcPointerArray<CCodec>& Codecs() const { return iCodecs; }
    CJingleTransport* Transport() const { return iTransport.get(); }
    const QString* Name() const { return iName ? &*iName : nullptr; }
    void SetName(const QString& name) { iName = name; }

    // Replaces the transport with a new one of that type and returns it.
    CJingleTransport* SetTransport(TJingleTransportType type);
    // Takes ownership; KNcErrNoMemory when it cannot be appended.
    int AddCodec(CCodec* codec);
    // Appends a copy of each codec in order.
    int AddCodecs(const CNcPointerArray<CCodec>& codecs);
    TJingleTransportType GetTransportType() const;

private:
    CNcPointerArray<CCodec> iCodecs{5};
    std::unique_ptr<CJingleTransport> iTransport;
    std::optional<QString> iName;
};
