// The voice engine as the phones see it: every operation on sound devices,
// codecs, RTP and RTCP goes through this class. The base answers every
// operation with a fixed default and keeps a few voice-quality properties;
// the adapter over the media engine overrides every operation.
//
// Channels: one per RTP stream the phones open, plus one local audio channel
// for ring tones and other local sounds. Ports and addresses always come
// from the phones.
#pragma once

#include "jingle/Codec.h"

#include <QString>

#include <optional>

class CVoiceEngine
{
public:
    CVoiceEngine() = default;
    virtual ~CVoiceEngine();
    CVoiceEngine(const CVoiceEngine&) = delete;
    CVoiceEngine& operator=(const CVoiceEngine&) = delete;

    virtual bool Initialize(bool tracing, char* traceFile);
    virtual bool PlayRingtone(int channel, const QString& file, bool loop);
    virtual bool StopPlayingRingtone(int channel);
    virtual int OpenLocalAudioChannel();
    virtual bool CloseLocalAudioChannel();
    virtual int OpenRtpChannel(int localPort);
    virtual int OpenRtpChannel(const QString& localAddress, int localPort);
    virtual int GetLocalRtpPort(int channel);
    // 0, or a negative code: -5 when the sound device failed to start.
    virtual int StartRtpStream(CCodec& codec, int channel, const QString& remoteAddress, int remotePort);
    virtual void StopRtpStream(int channel);
    virtual bool DeleteChannel(int channel);
    virtual int SpeakerVolume();
    virtual bool SetSpeakerVolume(int volume);
    virtual bool SetOutputVolumeScale(int channel, float scale);
    virtual bool MuteMicrophone(int channel, bool mute);
    virtual int InitOutbandDTMF(int channel, int payloadType);
    virtual bool SendDTMFTone(int channel, int event, bool playLocally);
    virtual bool PlayDTMFTone(int event);
    virtual bool SetCallingStatistics(bool enable, const QString& file);
    virtual void SetTracing(bool enable, char* traceFile);
    virtual int OpenRtpChannel();

    void SetNetworkStatusNetworkType(int type) { iNetworkType = type; }
    void SetEchoCancellationProperties(int enable, int mode, int aesMode, int attenuation);
    void SetNoiseReductionProperties(bool enable, int mode);
    void SetAutomaticGainControlProperties(bool enable, int mode);
    void SetVoiceActivityDetectionProperties(bool enable, int mode, bool dtx);

    int NetworkType() const { return iNetworkType; }
    int EchoCancellationEnable() const { return iEcEnable; }
    int EchoCancellationMode() const { return iEcMode; }
    int EchoCancellationAesMode() const { return iEcAesMode; }
    int EchoCancellationAttenuation() const { return iEcAttenuation; }
    int NoiseReductionEnable() const { return iNrEnable; }
    int NoiseReductionMode() const { return iNrMode; }
    int GainControlEnable() const { return iAgcEnable; }
    int GainControlMode() const { return iAgcMode; }
    bool VoiceActivityDetectionEnable() const { return iVadEnable; }
    int VoiceActivityDetectionMode() const { return iVadMode; }
    bool DiscontinuousTransmission() const { return iVadDtx; }
    bool CallStatisticsEnabled() const { return iCallStatisticsEnabled; }
    const QString* CallStatisticsFile() const { return iCallStatisticsFile ? &*iCallStatisticsFile : nullptr; }

protected:
    int iLocalAudioChannel = -1;
    int iNetworkType = 0;
    int iEcEnable = 0;
    int iEcMode = 0;
    int iEcAesMode = 0;
    int iEcAttenuation = 28;
    int iNrEnable = 0;
    int iNrMode = 0;
    int iAgcEnable = 0;
    int iAgcMode = 2;
    bool iVadEnable = false;
    int iVadMode = 0;
    bool iVadDtx = false;
    bool iCallStatisticsEnabled = false;
    std::optional<QString> iCallStatisticsFile;
};
