/*
 * Builds, copies and fills a content, which owns its codec list and its transport.
 */
#include "jingle/JingleContent.h"

#include <new>

CJingleContent* CJingleContent::New(const CJingleContent& source)
{
    std::unique_ptr<CJingleContent> copy(new (std::nothrow) CJingleContent());
    // The unique_ptr deletes the partly built copy on each early return.
    if (!copy || copy->AddCodecs(source.iCodecs) != KNcErrNone)
        return nullptr;
    if (source.iTransport) {
        copy->iTransport.reset(CJingleTransport::New(*source.iTransport));
        if (!copy->iTransport)
            return nullptr;
    }
    copy->iName = source.iName;
    return copy.release();
}

CJingleTransport* CJingleContent::SetTransport(TJingleTransportType type)
{
    // The old transport is destroyed even when the new allocation fails, which leaves null, and
    // that null is what the caller receives.
    iTransport.reset(new (std::nothrow) CJingleTransport(type));
    return iTransport.get();
}

int CJingleContent::AddCodec(CCodec* codec)
{
    return iCodecs.Add(codec);
}

int CJingleContent::AddCodecs(const CNcPointerArray<CCodec>& codecs)
{
    for (int i = 0; i < codecs.Count(); ++i) {
        CCodec* copy = CCodec::New(*codecs[i]);
        if (!copy)
            return KNcErrNoMemory;
        // A failed append leaves the copy unowned by the array, so it is deleted here before
        // reporting.
        if (iCodecs.Add(copy) != KNcErrNone) {
            delete copy;
            return KNcErrNoMemory;
        }
    }
    return KNcErrNone;
}

TJingleTransportType CJingleContent::GetTransportType() const
{
    return iTransport ? iTransport->Type() : EJingleTransportNone;
}
