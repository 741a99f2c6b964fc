/*
 * Gives every voice operation a fixed answer without touching any sound device or network, and
 * keeps the voice-quality properties that a derived engine reads when it starts a stream. With
 * these defaults a caller can run through a whole call: the RTP channel opens as 0 on port 5004
 * and the stream starts with 0. Only the local audio channel fails, with -4. The property setters
 * store their values in the protected fields, and the header's getters return them unchanged.
 */
#include "jingle/VoiceEngine.h"

#include "jingle/JingleLog.h"

CVoiceEngine::~CVoiceEngine() = default;

bool CVoiceEngine::Initialize(bool, char*)
{
    return false;
}

bool CVoiceEngine::PlayRingtone(int, const QString&, bool)
{
    return false;
}

bool CVoiceEngine::StopPlayingRingtone(int)
{
    return false;
}

int CVoiceEngine::OpenLocalAudioChannel()
{
    return -4;
}

bool CVoiceEngine::CloseLocalAudioChannel()
{
    return false;
}

int CVoiceEngine::OpenRtpChannel(int)
{
    return 0;
}

int CVoiceEngine::OpenRtpChannel(const QString&, int)
{
    return 0;
}

int CVoiceEngine::GetLocalRtpPort(int)
{
    return 5004;
}

// Only logs the channel and the peer's address and port. It then reports success, so a caller goes
// on as if media were flowing.
int CVoiceEngine::StartRtpStream(CCodec&, int channel, const QString& remoteAddress, int remotePort)
{
    JINGLE_LOG("VoiceEngine") << "StartRtpStream aChannel = " << channel;
    JINGLE_LOG("VoiceEngine") << "StartRtpStream remote ip = " << remoteAddress;
    JINGLE_LOG("VoiceEngine") << "StartRtpStream remote port = " << remotePort;
    return 0;
}

void CVoiceEngine::StopRtpStream(int) {}

bool CVoiceEngine::DeleteChannel(int)
{
    return true;
}

int CVoiceEngine::SpeakerVolume()
{
    return 0;
}

bool CVoiceEngine::SetSpeakerVolume(int)
{
    return true;
}

bool CVoiceEngine::SetOutputVolumeScale(int, float)
{
    return true;
}

bool CVoiceEngine::MuteMicrophone(int, bool)
{
    return true;
}

int CVoiceEngine::InitOutbandDTMF(int, int)
{
    return 0;
}

bool CVoiceEngine::SendDTMFTone(int, int, bool)
{
    return true;
}

bool CVoiceEngine::PlayDTMFTone(int)
{
    return true;
}

bool CVoiceEngine::SetCallingStatistics(bool, const QString&)
{
    return false;
}

void CVoiceEngine::SetTracing(bool, char*) {}

int CVoiceEngine::OpenRtpChannel()
{
    return 0;
}

// Stored exactly as given, so any non-zero enable value counts as on for a reader that tests
// against zero.
void CVoiceEngine::SetEchoCancellationProperties(int enable, int mode, int aesMode, int attenuation)
{
    iEcEnable = enable;
    iEcMode = mode;
    iEcAesMode = aesMode;
    iEcAttenuation = attenuation;
}

// The flag is stored as 0 or 1, so both NoiseReductionEnable() and a test for == 1 agree with the
// bool that was passed in.
void CVoiceEngine::SetNoiseReductionProperties(bool enable, int mode)
{
    iNrEnable = enable ? 1 : 0;
    iNrMode = mode;
}

void CVoiceEngine::SetAutomaticGainControlProperties(bool enable, int mode)
{
    iAgcEnable = enable ? 1 : 0;
    iAgcMode = mode;
}

void CVoiceEngine::SetVoiceActivityDetectionProperties(bool enable, int mode, bool dtx)
{
    iVadEnable = enable;
    iVadMode = mode;
    iVadDtx = dtx;
}
