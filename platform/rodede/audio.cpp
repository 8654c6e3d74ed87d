#include "rodede/audio.h"

#include "rodede/callbackguard.h"

#include "rodede/playclock.h"
#include "rodede/rodedeframe.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>

#include <chrono>
#include <mutex>

namespace rodede {

std::atomic<int> g_micVolume{100};
std::atomic<bool> g_micMute{false};

namespace {

// One thread with an event loop owns every audio sink and source.
QThread *audioThread()
{
    static std::once_flag once;
    static QThread *thread = nullptr;
    std::call_once(once, [] {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("rodede-audio"));
        thread->start();
        if (QCoreApplication::instance())
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
                thread->quit();
                thread->wait();
            });
    });
    return thread;
}

QAudioFormat format8k()
{
    QAudioFormat f;
    f.setSampleRate(8000);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

} // namespace

AudioContext::AudioContext() : m_object(new QObject)
{
    m_object->moveToThread(audioThread());
}

AudioContext::~AudioContext()
{
    // Deleted by the last task; a loop that ended never runs it, and its
    // objects then go with the process.
    QObject *object = m_object;
    post([object] { delete object; });
}

bool AudioContext::loopEnded()
{
    return audioThread()->isFinished();
}

void AudioContext::post(std::function<void()> task)
{
    if (loopEnded()) {
        task();
        return;
    }
    QMetaObject::invokeMethod(m_object, std::move(task), Qt::QueuedConnection);
}

bool hasAudioOutput()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

bool hasAudioInput()
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

// Touched on the audio thread only, in the order the tasks were posted.
struct SoundOutput::Sink
{
    AudioContext context;
    QAudioSink *sink = nullptr;
    QIODevice *io = nullptr;
};

SoundOutput::SoundOutput()
{
    if (AudioContext::loopEnded() || !hasAudioOutput())
        return;
    m_sink = std::make_shared<Sink>();
    m_sink->context.post([sink = m_sink.get()] {
        sink->sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format8k());
        sink->io = sink->sink->start();
    });
}

// Never waits: the sink hands nothing back to the caller, so it may go
// after this returns, and the caller may be the audio thread itself or the
// last step of the exit, when that thread's loop has ended.
SoundOutput::~SoundOutput()
{
    if (!m_sink)
        return;
    m_sink->context.post([sink = m_sink] {
        if (sink->sink)
            sink->sink->stop();
        delete sink->sink;
        sink->sink = nullptr;
        sink->io = nullptr;
    });
}

void SoundOutput::play(const MediaPacket &packet)
{
    const QByteArray pcm =
        g711Decode(packet.data.data(), packet.data.size(), packet.type == PacketType::AudioPcma);
    samplesPlayed += quint64(pcm.size() / 2);
    if (!m_sink || m_mute)
        return;
    m_sink->context.post([sink = m_sink.get(), pcm] {
        if (sink->io)
            sink->io->write(pcm);
    });
}

void SoundOutput::setVolume(int volume)
{
    m_volume = volume;
    if (!m_sink)
        return;
    m_sink->context.post([sink = m_sink.get(), volume] {
        if (sink->sink)
            sink->sink->setVolume(volume / 100.0);
    });
}

void SoundOutput::setMute(bool mute)
{
    m_mute = mute;
}

struct TalkCapture::Source
{
    AudioContext context;
    QAudioSource *source = nullptr; // touched on the audio thread only
    // Every call of the sink goes through the gate; the sink itself stays
    // until the source is gone, so closing never destroys a running call.
    CallbackGate gate;
    Sink sink;
};

TalkCapture::TalkCapture(bool alaw, Sink sink)
{
    auto frameOf = [alaw](const int16_t *samples, size_t count, uint32_t seq) {
        std::vector<uint8_t> g = g711Encode(samples, count, alaw);
        RODedeFrameHeader h{};
        h.magic = RODEDE_FRAME_MAGIC;
        h.headerSize = RODEDE_FRAME_HEADER_SIZE;
        h.type = alaw ? RODEDE_FRAME_AUDIO_PCMA : RODEDE_FRAME_AUDIO_PCMU;
        h.payloadSize = uint32_t(g.size());
        h.sequence = seq;
        h.timeUs = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        std::vector<uint8_t> out(sizeof h + g.size());
        std::memcpy(out.data(), &h, sizeof h);
        std::memcpy(out.data() + sizeof h, g.data(), g.size());
        return out;
    };
    if (AudioContext::loopEnded() || !hasAudioInput()) {
        // No microphone: 40 ms of silence every 40 ms, so the device side
        // sees a steady talk stream.
        m_silence = std::thread([stop = m_stop, sink, frameOf] {
            std::vector<int16_t> zero(320, 0);
            uint32_t seq = 0;
            int64_t next = monotonicUs();
            while (!*stop) {
                const int64_t now = monotonicUs();
                if (now < next) {
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(std::min<int64_t>(next - now, 10000)));
                    continue;
                }
                next += 40000;
                sink(frameOf(zero.data(), zero.size(), seq++));
            }
        });
        return;
    }
    m_source = std::make_shared<Source>();
    m_source->sink = std::move(sink);
    m_source->context.post([src = m_source, frameOf] {
        src->source = new QAudioSource(QMediaDevices::defaultAudioInput(), format8k());
        QIODevice *io = src->source->start();
        auto seq = std::make_shared<uint32_t>(0);
        if (io)
            QObject::connect(io, &QIODevice::readyRead, src->source, [src = src.get(), io, seq,
                                                                       frameOf] {
                QByteArray pcm = io->readAll();
                if (g_micMute)
                    pcm.fill(0);
                if (pcm.size() < 2)
                    return;
                const std::vector<uint8_t> frame = frameOf(
                    reinterpret_cast<const int16_t *>(pcm.constData()), size_t(pcm.size() / 2),
                    (*seq)++);
                src->gate.call([&] { src->sink(frame); });
            });
    });
}

// Never waits on the thread it runs on: ended from the silence thread's
// own callback that thread is left to stop by itself, and ended from the
// microphone's callback (on the audio thread) the gate lets that call run
// to its end; the source itself goes by a task on the audio thread.
TalkCapture::~TalkCapture()
{
    *m_stop = true;
    if (m_silence.joinable()) {
        if (m_silence.get_id() == std::this_thread::get_id())
            m_silence.detach(); // ended from its own callback; it stops after it
        else
            m_silence.join();
    }
    if (!m_source)
        return;
    m_source->gate.close();
    m_source->context.post([src = m_source] {
        if (src->source)
            src->source->stop();
        delete src->source;
        src->source = nullptr;
    });
}

} // namespace rodede
