// One end of a benchmark call: our voice engine with the machine's (here:
// the benchmark PulseAudio's) devices, sending to and receiving from one
// remote port on 127.0.0.1 until killed.
//
//   voice_media_peer <local port> <remote port> <PCMU|AMR> <microphone id> <speaker id> <vqe 0|1>
//
// Prints "ready" once the stream runs.
#include "voice/voiceengine.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace {

// Looks up the device whose id string equals `id` in the recording list or the playout list;
// device names are ignored. A negative result means no match, which main() rejects.
int deviceIndex(voice::VoiceHardware* hardware, bool recording, const QByteArray& id)
{
    int playouts = 0, recordings = 0;
    hardware->GetNumOfSoundDevices(playouts, recordings);
    for (int i = 0; i < (recording ? recordings : playouts); ++i) {
        char name[256] = {}, deviceId[256] = {};
        if (recording)
            hardware->GetRecordingDeviceName(i, name, 256, deviceId, 256);
        else
            hardware->GetPlayoutDeviceName(i, name, 256, deviceId, 256);
        if (id == deviceId)
            return i;
    }
    return -3;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exactly six arguments are required. A wrong count exits with 2, distinct from the 1 used for
    // device and stream failures.
    if (argc != 7) {
        std::fprintf(stderr, "usage: voice_media_peer <local port> <remote port> <codec> <mic id> <speaker id> <vqe>\n");
        return 2;
    }
    const int localPort = std::atoi(argv[1]);
    const int remotePort = std::atoi(argv[2]);
    const QByteArray codecName = argv[3];
    const bool vqe = std::atoi(argv[6]) != 0;
    voice::VoiceEngine* engine = voice::VoiceEngine::Create();
    auto* base = voice::VoiceBase::GetInterface(engine);
    base->Init();
    auto* hardware = voice::VoiceHardware::GetInterface(engine);
    const int mic = deviceIndex(hardware, true, argv[4]);
    const int speaker = deviceIndex(hardware, false, argv[5]);
    // Devices are matched before the channel exists, and the hardware interface is released once
    // both are set.
    if (mic < 0 || speaker < 0 || hardware->SetSoundDevices(mic, speaker) != 0) {
        std::fprintf(stderr, "voice_media_peer: devices %s / %s not found\n", argv[4], argv[5]);
        return 1;
    }
    hardware->Release();
    const int channel = base->CreateChannel();
    auto* codecs = voice::VoiceCodec::GetInterface(engine);
    voice::CodecInst codec;
    // Takes the first codec whose payload name equals the argument, such as PCMU or AMR.
    for (int i = 0; i < codecs->NumOfCodecs(); ++i) {
        codecs->GetCodec(i, codec);
        if (codecName == codec.plname)
            break;
    }
    auto* quality = voice::VoiceQuality::GetInterface(engine);
    // Echo cancellation, noise suppression and gain control all follow the single vqe flag.
    quality->SetECStatus(vqe);
    quality->SetNSStatus(vqe, 0);
    quality->SetAGCStatus(vqe, 0);
    quality->Release();
    // Setup stops at the first call that returns nonzero. Receiving is bound and playout started
    // before sending starts.
    if (base->SetLocalReceiver(channel, localPort, -1, "127.0.0.1") != 0 ||
        base->SetSendDestination(channel, remotePort, "127.0.0.1") != 0 || base->StartListen(channel) != 0 ||
        base->StartPlayout(channel) != 0 || codecs->SetSendCodec(channel, codec) != 0 || base->StartSend(channel) != 0) {
        std::fprintf(stderr, "voice_media_peer: stream failed, error %d\n", base->LastError());
        return 1;
    }
    codecs->Release();
    // The bench looks for this word in the pipe, so stdout is flushed at once rather than left in
    // its buffer.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
