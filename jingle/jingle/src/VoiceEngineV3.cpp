/*
 * Drives one voice::VoiceEngine for the phones. Initialize creates the engine and its base
 * interface, and every later operation works through that base or through a facet held only for
 * that call. Opening an RTP channel creates the engine channel, asks for dead-or-alive reports and
 * optional call statistics, binds the local port, then starts listening and playout, in that
 * order. StartRtpStream then picks the negotiated codec from the engine's list, sets the
 * destination and applies the stored quality properties before sending starts. DeleteChannel stops
 * send, playout and listen, in that order, before the channel goes. The media report handler is
 * guarded by a mutex because the engine calls it from its own thread.
 */
#include "jingle/VoiceEngineV3.h"

#include "jingle/JingleLog.h"
#include "jingle/Osa.h"

#include <QFile>

#include <cstring>

#define V3_LOG JINGLE_LOG("VoiceEngineV3.cpp")

namespace {

// Holds one facet for the length of an operation.
template <typename Facet> class V3Facet
{
public:
    // With a null engine the facet stays empty and tests false, so each caller needs only the bool
    // check before using it.
    explicit V3Facet(voice::VoiceEngine* engine) : iFacet(engine ? Facet::GetInterface(engine) : nullptr) {}
    ~V3Facet() { Release(); }
    V3Facet(const V3Facet&) = delete;
    V3Facet& operator=(const V3Facet&) = delete;
    Facet* operator->() const { return iFacet; }
    explicit operator bool() const { return iFacet != nullptr; }
    // Sets the pointer to null after releasing it, so an early Release followed by the destructor
    // gives the facet back only once.
    int Release()
    {
        int result = 0;
        if (iFacet)
            result = iFacet->Release();
        iFacet = nullptr;
        return result;
    }

private:
    Facet* iFacet;
};

bool V3IsPlayoutDeviceError(int code)
{
    switch (code) {
    // A StartPlayout error with one of these codes makes OpenRtpChannelOn return -5, the
    // sound-device result named in the base header. Any other code gives -1.
    case 10001: case 10004: case 10005: case 10006: case 10007: case 10008: case 10009: case 10013:
        return true;
    default:
        return false;
    }
}

bool V3IsSendDeviceError(int code)
{
    // The StartSend codes that StartRtpStream turns into -5 instead of -1.
    return code == 10002 || code == 10010 || code == 10012;
}

} // namespace

CVoiceEngineV3::~CVoiceEngineV3()
{
    // Uninitialize returns false when the engine was never created, so an engine that was never
    // initialized also logs this line.
    if (!Uninitialize())
        V3_LOG << "Error: uninitialize failed!";
}

int CVoiceEngineV3::LastError() const
{
    // -1 stands in for the error code when there is no base, for example after a failed
    // Initialize.
    return iBase ? iBase->LastError() : -1;
}

bool CVoiceEngineV3::Initialize(bool tracing, char* traceFile)
{
    // The engine and base are created only when missing, so calling Initialize again reuses them.
    if (!iEngine)
        iEngine = voice::VoiceEngine::Create();
    if (!iBase)
        iBase = voice::VoiceBase::GetInterface(iEngine);
    // Tracing is set up before Init so that Init itself is traced.
    SetTracing(tracing, traceFile);
    // On failure both pointers go back to null, so a later Initialize starts again from a new
    // engine.
    if (iBase->Init() == -1) {
        V3_LOG << "GIPSVE_Init err=" << LastError();
        iBase->Release();
        iBase = nullptr;
        voice::VoiceEngine::Delete(iEngine);
        iEngine = nullptr;
        return false;
    }
    iBase->SetObserver(*this);
    return true;
}

void CVoiceEngineV3::SetTracing(bool enable, char* traceFile)
{
    // Does nothing when tracing is off or there is no engine yet. A call with enable false does
    // not switch tracing off.
    if (!enable || !iEngine)
        return;
    iEngine->SetTraceFile(traceFile, false);
    iEngine->SetTraceFilter(12);
}

bool CVoiceEngineV3::Uninitialize()
{
    if (!iEngine)
        return false;
    // The base is detached as observer, terminated and released before Delete. The log text below
    // records that Delete fails while interfaces are still held.
    if (iBase) {
        iBase->SetObserver(*this, true);
        iBase->Terminate();
        iBase->Release();
        iBase = nullptr;
    }
    const bool deleted = voice::VoiceEngine::Delete(iEngine, false);
    if (!deleted)
        V3_LOG << "Error: all interfaces must be released first";
    // Cleared even when Delete failed, so a second Uninitialize returns false.
    iEngine = nullptr;
    return deleted;
}

void CVoiceEngineV3::CallbackOnError(int channel, int)
{
    V3_LOG << "GIPS error: " << channel;
}

void CVoiceEngineV3::OnPeriodicDeadOrAlive(int channel, bool alive)
{
    // The handler runs while the lock is held. QMutex is not recursive by default, so a handler
    // that calls SetMediaReportHandler on the same thread would block on itself.
    QMutexLocker lock(&iReportLock);
    if (iMediaReportHandler)
        iMediaReportHandler(channel, alive);
}

void CVoiceEngineV3::SetMediaReportHandler(MediaReportHandler handler)
{
    QMutexLocker lock(&iReportLock);
    iMediaReportHandler = std::move(handler);
}

void CVoiceEngineV3::EnableDeadOrAliveReport(int channel)
{
    V3Facet<voice::VoiceNetwork> network(iEngine);
    // A failure is only logged, and the channel stays open without reports.
    if (!network || network->SetPeriodicDeadOrAliveStatus(channel, true, KDeadOrAliveSampleSeconds) == -1)
        V3_LOG << "GIPSVE_SetPeriodicDeadOrAliveStatus err=" << LastError();
}

int CVoiceEngineV3::OpenRtpChannel()
{
    if (!iBase)
        return -1;
    const int channel = iBase->CreateChannel();
    if (channel == -1) {
        V3_LOG << "GIPSVE_CreateChannel err=" << LastError();
        return -1;
    }
    // Whether the peer is still heard decides whether the call goes on.
    EnableDeadOrAliveReport(channel);
    if (iCallStatisticsEnabled)
        EnableCallStats(channel);
    return channel;
}

// Return codes: -1 when the channel cannot be created, listening fails or playout fails with a
// code not in the device list, -2 when the address text cannot be allocated, -4 when binding
// fails, and -5 for a playout device error. After the channel exists, each failure deletes it
// again before returning.
int CVoiceEngineV3::OpenRtpChannelOn(const char* logText, const QString* localAddress, int localPort)
{
    V3_LOG << logText << localPort;
    const int channel = OpenRtpChannel();
    if (channel == -1)
        return -1;
    char* address = nullptr;
    QByteArray* addressText = nullptr;
    if (localAddress) {
        addressText = COsa::StringAllocCharPointer(*localAddress, &address);
        if (!addressText) {
            iBase->DeleteChannel(channel);
            return -2;
        }
    }
    // address stays null when no local address was given, so the engine picks the interface
    // itself.
    const int bound = iBase->SetLocalReceiver(channel, localPort, -1, address);
    if (addressText)
        COsa::StringFree(addressText);
    if (bound == -1) {
        V3_LOG << "GIPSVE_SetLocalReceiver err=" << LastError();
        iBase->DeleteChannel(channel);
        return -4;
    }
    if (iBase->StartListen(channel) == -1) {
        V3_LOG << "GIPSVE_StartListen err=" << LastError();
        iBase->DeleteChannel(channel);
        return -1;
    }
    if (iBase->StartPlayout(channel) == -1) {
        const int code = LastError();
        V3_LOG << "GIPSVE_StartPlayout err=" << code;
        // A channel that cannot play is of no use to the phone, which ends
        // the session on this result: it goes, with its sockets.
        iBase->DeleteChannel(channel);
        return V3IsPlayoutDeviceError(code) ? -5 : -1;
    }
    return channel;
}

int CVoiceEngineV3::OpenRtpChannel(int localPort)
{
    return OpenRtpChannelOn("OpenRtpChannel localport = ", nullptr, localPort);
}

int CVoiceEngineV3::OpenRtpChannel(const QString& localAddress, int localPort)
{
    return OpenRtpChannelOn("OpenRtpChannel2 localport = ", &localAddress, localPort);
}

int CVoiceEngineV3::GetLocalRtpPort(int channel)
{
    if (!iBase)
        return -1;
    int port = 0;
    int rtcpPort = 0;
    if (iBase->GetLocalReceiver(channel, port, rtcpPort) == -1) {
        V3_LOG << "GIPSVE_GetRecPort err=" << LastError();
        return -1;
    }
    return port;
}

int CVoiceEngineV3::OpenLocalAudioChannel()
{
    V3_LOG << "OpenLocalChannel";
    // The local channel is shared: a second call returns the one already open, without starting
    // playout again.
    if (iLocalAudioChannel >= 0)
        return iLocalAudioChannel;
    if (!iBase)
        return -4;
    iLocalAudioChannel = iBase->CreateChannel();
    if (iLocalAudioChannel == -1) {
        V3_LOG << "GIPSVE_CreateChannel err=" << LastError();
        return -4;
    }
    V3_LOG << "Channel created: " << iLocalAudioChannel;
    if (iBase->StartPlayout(iLocalAudioChannel) == -1) {
        V3_LOG << "GIPSVE_StartPlayout err=" << LastError();
        // A local channel that cannot play is no use: it goes, and the next
        // call tries the device again.
        iBase->DeleteChannel(iLocalAudioChannel);
        iLocalAudioChannel = -1;
        return -4;
    }
    return iLocalAudioChannel;
}

bool CVoiceEngineV3::CloseLocalAudioChannel()
{
    // Closing when nothing is open counts as success.
    if (iLocalAudioChannel < 0)
        return true;
    if (!iBase)
        return false;
    // A StopPlayout failure is only logged. A DeleteChannel failure keeps the channel number, so a
    // later close can try again.
    if (iBase->StopPlayout(iLocalAudioChannel) == -1)
        V3_LOG << "GIPSVE_StopPlayout err=" << LastError();
    if (iBase->DeleteChannel(iLocalAudioChannel) == -1) {
        V3_LOG << "GIPSVE_DeleteChannel err=" << LastError();
        return false;
    }
    iLocalAudioChannel = -1;
    return true;
}

int CVoiceEngineV3::StartRtpStream(CCodec& codec, int channel, const QString& remoteAddress, int remotePort)
{
    V3_LOG << "StartRtpStream aChannel = " << channel;
    V3_LOG << "StartRtpStream remote ip = " << remoteAddress;
    V3_LOG << "StartRtpStream remote port = " << remotePort;
    if (!iBase)
        return -1;
    V3Facet<voice::VoiceCodec> codecs(iEngine);
    if (!codecs)
        return -1;
    const int count = codecs->NumOfCodecs();
    voice::CodecInst record;
    bool found = false;
    // The loop stops at the first match, so record keeps the engine's entry for the negotiated
    // codec. Dynamic payload types match by name, ignoring case, and by clock rate unless either
    // rate is 0. For example, codec OPUS at 48000 matches an entry named opus with plfreq 48000 or
    // 0, but not one at 16000. Static types match by number alone.
    for (int index = 0; index < count && !found; ++index) {
        if (codecs->GetCodec(index, record) == -1) {
            V3_LOG << "GIPSVE_GetCodec err=" << LastError();
            return -1;
        }
        if (codec.IsDynamicPayloadType()) {
            const QString name = QString::fromLatin1(record.plname, int(strnlen(record.plname, sizeof record.plname)));
            found = codec.Name() && COsa::StringEqualIgnoreCase(name, *codec.Name()) &&
                    (record.plfreq == 0 || codec.ClockRate() == 0 || record.plfreq == codec.ClockRate());
        } else {
            found = record.pltype == codec.PayloadType();
        }
    }
    if (!found) {
        V3_LOG << "Negotiated codec unavailable codec type=" << codec.PayloadType();
        return -1;
    }
    char* address = nullptr;
    QByteArray* addressText = COsa::StringAllocCharPointer(remoteAddress, &address);
    if (!addressText) {
        V3_LOG << "out of memory";
        return -1;
    }
    const int destination = iBase->SetSendDestination(channel, remotePort, address, -1, -1);
    COsa::StringFree(addressText);
    if (destination == -1) {
        V3_LOG << "GIPSVE_SetSendDestination err=" << LastError();
        return -1;
    }
    // When the peer uses its own number for the codec, the receive side learns that number while
    // listening and playout are stopped, and both are restarted in the order the channel was
    // opened. The send codec below uses the same changed record, so outgoing packets also carry
    // the peer's number.
    if (codec.RemotePayloadType() >= 0) {
        record.pltype = codec.RemotePayloadType();
        V3_LOG << "Using payload type: " << record.pltype;
        if (iBase->StopPlayout(channel) == -1) {
            V3_LOG << "GIPSVE_StopPlayout err=" << LastError();
            return -1;
        }
        if (iBase->StopListen(channel) == -1) {
            V3_LOG << "GIPSVE_StopListen err=" << LastError();
            return -1;
        }
        if (codecs->SetRecPayloadType(channel, record) == -1) {
            V3_LOG << "GIPSVE_SetRecPayloadTypeCodec err=" << LastError();
            return -1;
        }
        if (iBase->StartListen(channel) == -1) {
            V3_LOG << "GIPSVE_StartListen err=" << LastError();
            return -1;
        }
        if (iBase->StartPlayout(channel) == -1) {
            V3_LOG << "GIPSVE_StartPlayout err=" << LastError();
            return -1;
        }
    }
    if (codecs->SetSendCodec(channel, record) == -1) {
        V3_LOG << "GIPSVE_SetSendCodec err=" << LastError();
        return -1;
    }
    {
        V3Facet<voice::VoiceQuality> quality(iEngine);
        if (!quality)
            return -1;
        if (quality->SetECStatus(iEcEnable != 0, 0, 0, 28) == -1) {
            V3_LOG << "GIPSVE_SetECStatus err=" << LastError();
            return -1;
        }
        // Noise reduction and gain control are on only when their stored flag is exactly 1.
        if (quality->SetNSStatus(iNrEnable == 1, iNrMode) == -1) {
            V3_LOG << "GIPSVE_SetNSStatus err=" << LastError();
            return -1;
        }
        if (quality->SetAGCStatus(iAgcEnable == 1, 0) == -1) {
            V3_LOG << "GIPSVE_SetAGCStatus err=" << LastError();
            return -1;
        }
    }
    // Voice activity detection takes all three stored values.
    if (codecs->SetVADStatus(channel, iVadEnable, iVadMode, iVadDtx) == -1) {
        V3_LOG << "GIPSVE_SetVADStatus err=" << LastError();
        return -1;
    }
    if (iBase->StartSend(channel) == -1) {
        const int code = LastError();
        V3_LOG << "GIPSVE_StartSend err=" << code;
        // Up to here each failure returns -1 and leaves the channel open for the caller to delete.
        return V3IsSendDeviceError(code) ? -5 : -1;
    }
    return 0;
}

void CVoiceEngineV3::StopRtpStream(int channel)
{
    V3_LOG << "StopRtpStream " << channel;
    // Only sending stops. The channel keeps listening and playing until DeleteChannel.
    if (iBase && iBase->StopSend(channel) == -1)
        V3_LOG << "GIPSVE_StopSend err=" << LastError();
}

bool CVoiceEngineV3::DeleteChannel(int channel)
{
    if (!iBase)
        return false;
    // Statistics are written before the channel is torn down.
    if (iCallStatisticsEnabled)
        SaveCallStats();
    if (iBase->StopSend(channel) == -1)
        V3_LOG << "GIPSVE_StopSend err=" << LastError();
    if (iBase->StopPlayout(channel) == -1)
        V3_LOG << "GIPSVE_StopPlayout err=" << LastError();
    // Send and playout failures are only logged, but a listen failure returns false before the
    // channel is deleted.
    if (iBase->StopListen(channel) == -1) {
        V3_LOG << "GIPSVE_StopListen err=" << LastError();
        return false;
    }
    if (iBase->DeleteChannel(channel) == -1) {
        V3_LOG << "GIPSVE_DeleteChannel err=" << LastError();
        return false;
    }
    return true;
}

bool CVoiceEngineV3::PlayRingtone(int channel, const QString& file, bool loop)
{
    V3_LOG << "PlayRingtone aChannel = " << channel;
    if (!iBase)
        return false;
    V3Facet<voice::VoiceFile> files(iEngine);
    if (!files)
        return false;
    // The path in the file system's own encoding, whatever characters it holds.
    const QByteArray path = QFile::encodeName(file);
    const int result = files->StartPlayingFileLocally(channel, path.constData(), loop, voice::VoiceFile::kFormatWav,
                                                      1.0f, 0, 0);
    // The facet is given back before the result is checked and logged.
    files.Release();
    if (result == -1) {
        V3_LOG << "GIPSVE_StartPlayingFileLocally err=" << LastError();
        return false;
    }
    V3_LOG << "Start playing file successfully";
    return true;
}

bool CVoiceEngineV3::StopPlayingRingtone(int channel)
{
    V3_LOG << "StopPlayingRingtone aChannel = " << channel;
    V3Facet<voice::VoiceFile> files(iEngine);
    if (!files)
        return false;
    if (files->StopPlayingFileLocally(channel) == -1) {
        V3_LOG << "GIPSVE_StopPlayingFile err=" << LastError();
        return false;
    }
    return true;
}

int CVoiceEngineV3::InitOutbandDTMF(int channel, int payloadType)
{
    V3Facet<voice::VoiceDtmf> dtmf(iEngine);
    if (!dtmf) {
        V3_LOG << "GIPSVEDTMF::GetInterface is null";
        return -1;
    }
    // A payload type failure is only logged. Only the playout status decides the result.
    if (dtmf->SetSendDTMFPayloadType(channel, payloadType) == -1)
        V3_LOG << "GIPSVE_SetSendDTMFPayloadType err=" << LastError();
    if (dtmf->SetDTMFPlayoutStatus(channel, true) == -1) {
        V3_LOG << "GIPSVE_SetDTMFPlayoutStatus err=" << LastError();
        return -1;
    }
    return 0;
}

bool CVoiceEngineV3::SendDTMFTone(int channel, int event, bool playLocally)
{
    V3Facet<voice::VoiceDtmf> dtmf(iEngine);
    if (!dtmf)
        return false;
    // Whether the local tone plays does not affect the result. Only the send does.
    if (playLocally)
        dtmf->PlayDTMFTone(event, 200, 10);
    return dtmf->SendDTMF(channel, event, false, 160, 10) == 0;
}

bool CVoiceEngineV3::PlayDTMFTone(int event)
{
    V3Facet<voice::VoiceDtmf> dtmf(iEngine);
    if (!dtmf)
        return false;
    return dtmf->PlayDTMFTone(event, 200, 10) == 0;
}

bool CVoiceEngineV3::SetSpeakerVolume(int volume)
{
    V3Facet<voice::VoiceVolume> volumes(iEngine);
    return volumes && volumes->SetSpeakerVolume(volume) != -1;
}

int CVoiceEngineV3::SpeakerVolume()
{
    V3Facet<voice::VoiceVolume> volumes(iEngine);
    int volume = -1;
    // -1 both when the facet is missing and when reading fails.
    if (!volumes || volumes->GetSpeakerVolume(volume) == -1)
        return -1;
    return volume;
}

bool CVoiceEngineV3::SetOutputVolumeScale(int channel, float scale)
{
    V3Facet<voice::VoiceVolume> volumes(iEngine);
    return volumes && volumes->SetChannelOutputVolumeScaling(channel, scale) != -1;
}

bool CVoiceEngineV3::MuteMicrophone(int channel, bool mute)
{
    V3Facet<voice::VoiceVolume> volumes(iEngine);
    return volumes && volumes->SetInputMute(channel, mute) != -1;
}

bool CVoiceEngineV3::SetCallingStatistics(bool enable, const QString& file)
{
    // The file is stored even when statistics are turned off, and the result is simply the new
    // state.
    iCallStatisticsEnabled = enable;
    iCallStatisticsFile = file;
    return enable;
}

void CVoiceEngineV3::EnableCallStats(int channel)
{
    V3Facet<voice::VoiceCallReport> report(iEngine);
    V3Facet<voice::VoiceQuality> quality(iEngine);
    V3Facet<voice::VoiceRtpRtcp> rtcp(iEngine);
    V3Facet<voice::VoiceNetwork> network(iEngine);
    // All four facets are needed. If any one is missing, nothing is configured.
    if (!report || !quality || !rtcp || !network)
        return;
    if (quality->SetMetricsStatus(true) == -1)
        V3_LOG << "GIPSVE_SetMetricsStatus err=" << LastError();
    if (quality->SetECStatus(true, 0, 0, 28) == -1)
        V3_LOG << "GIPSVE_SetECStatus err=" << LastError();
    if (rtcp->SetRTCPStatus(channel, true) == -1)
        V3_LOG << "GIPSVE_SetRTCPStatus err=" << LastError();
    if (network->SetPeriodicDeadOrAliveStatus(channel, true, KDeadOrAliveSampleSeconds) == -1)
        V3_LOG << "GIPSVE_SetPeriodicDeadOrAliveStatus err=" << LastError();
    // Only a failed reset turns statistics off, and the flag covers the whole engine, so later
    // channels are opened without them too.
    if (report->ResetCallReportStatistics(channel) == -1) {
        V3_LOG << "GIPSVE_ResetCallReportStatistics err=" << LastError();
        iCallStatisticsEnabled = false;
    }
}

void CVoiceEngineV3::SaveCallStats()
{
    // With no file set there is nowhere to write, so nothing is saved.
    if (!iCallStatisticsFile)
        return;
    V3Facet<voice::VoiceCallReport> report(iEngine);
    if (!report)
        return;
    const QByteArray path = QFile::encodeName(*iCallStatisticsFile);
    if (report->WriteReportToFile(path.constData()) == -1)
        V3_LOG << "GIPSVE_WriteReportToFile err=" << LastError();
}

#undef V3_LOG
