// CPU time per second of audio for each back end, once through the mixer (BASS channels and
// wave-out voices mixed by AudioMixer::Render) and once straight from the decoder library.
// Each iteration produces one second of output; compare the pairs for the mixer's overhead.
// Both paths end in the output format (float stereo at 44100 Hz): the direct path does the
// least conversion a player of its own would need (mono doubled to stereo, SID's 22050 Hz
// doubled by linear interpolation), so the difference is what the mixer itself costs.
#include <benchmark/benchmark.h>

#include <bass.h>
#include <libopenmpt/libopenmpt.h>
#include <mmsystem.h>
#include <sidplay/player.h>
#include <sndfile.h>
#include <string.h>
#include <vector>

#include "AudioFixtures.h"
#include "audio_mixer.h"

namespace
{
// Loops that step by kBlock while n < kRate run 44 blocks (n = 0 to 44032), so each "second"
// renders 45056 frames.
const int kRate = 44100;
const int kBlock = 1024;

// Read cursor over fixture bytes for libsndfile's virtual I/O; m_Data is not owned and must
// outlive the SNDFILE opened on it.
struct Memory
{
    const AudioFixtures::Bytes* m_Data;
    sf_count_t m_Position;
};
sf_count_t MLength(void* u)
{
    return static_cast<sf_count_t>(static_cast<Memory*>(u)->m_Data->size());
}
sf_count_t MSeek(sf_count_t offset, int whence, void* u)
{
    Memory* m = static_cast<Memory*>(u);
    // The base follows whence: SEEK_SET from 0, SEEK_CUR from the cursor, otherwise the end; for
    // example SEEK_END with offset -10 on 1000 bytes puts the cursor at 990.
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->m_Position : MLength(u);
    m->m_Position = base + offset;
    return m->m_Position;
}
sf_count_t MRead(void* p, sf_count_t n, void* u)
{
    Memory* m = static_cast<Memory*>(u);
    // Reads are clamped to what is left: at position 990 of 1000, a request for 64 bytes copies 10
    // and returns 10.
    sf_count_t left = MLength(u) - m->m_Position;
    if (n > left)
        n = left;
    memcpy(p, m->m_Data->data() + m->m_Position, static_cast<size_t>(n));
    m->m_Position += n;
    return n;
}
// The file is opened with SFM_READ only, so writing reports zero bytes.
sf_count_t MWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t MTell(void* u)
{
    return static_cast<Memory*>(u)->m_Position;
}

// Only the mixer benchmarks call this, before they start a BASS or wave-out source; the static
// flag makes later benchmarks in the same process skip SetManual.
void InitManual()
{
    static bool done = false;
    if (!done)
    {
        AudioMixer::SetManual(true);
        done = true;
    }
}

// The work of one iteration (one second of output) sits in a function of its own named
// ...Second, so a profiler can count it alone: valgrind --tool=callgrind --toggle-collect='*Second(*'.
#define ONE_SECOND __attribute__((noinline))

// Each Render call overwrites the same kBlock stereo frames in out; only the CPU time matters, not
// the samples kept.
ONE_SECOND void MixerSecond(float* out)
{
    for (int n = 0; n < kRate; n += kBlock)
        AudioMixer::Render(out, kBlock);
}

// One second through the mixer, per iteration.
void RenderSeconds(benchmark::State& state)
{
    // kBlock interleaved stereo frames, so 2048 floats.
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        MixerSecond(out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

// BASS is started and freed around every run, so no stream or device state carries between
// benchmarks.
void Stream(benchmark::State& state, const AudioFixtures::Bytes& data)
{
    InitManual();
    BASS_Init(0, kRate, 0, nullptr);
    BASS_Start();
    // TRUE makes BASS read the fixture from memory; BASS_SAMPLE_LOOP keeps the 5-second tone
    // playing however many iterations run.
    HSTREAM h = BASS_StreamCreateFile(TRUE, const_cast<unsigned char*>(data.data()), 0,
                                      static_cast<DWORD>(data.size()), BASS_SAMPLE_LOOP);
    BASS_StreamPlay(h, TRUE, 0);
    RenderSeconds(state);
    BASS_StreamFree(h);
    BASS_Free();
}

ONE_SECOND void StreamDirectSecond(SNDFILE* f, const SF_INFO& info, float* decoded, float* out)
{
    // A read shorter than kBlock frames means the tone's end was reached; rewinding makes the next
    // read start over, matching the mixer path's looping.
    for (int n = 0; n < info.samplerate; n += kBlock)
    {
        if (sf_readf_float(f, decoded, kBlock) < kBlock)
            sf_seek(f, 0, SEEK_SET);
        // Only mono needs widening; stereo data is already decoded in the interleaved output
        // layout, so out is left alone.
        if (info.channels == 1)
            for (int i = 0; i < kBlock; ++i)
                out[2 * i] = out[2 * i + 1] = decoded[i];
        benchmark::DoNotOptimize(out);
    }
}

void StreamDirect(benchmark::State& state, const AudioFixtures::Bytes& data)
{
    Memory m = {&data, 0};
    SF_VIRTUAL_IO io = {MLength, MSeek, MRead, MWrite, MTell};
    // SF_INFO starts zeroed, as libsndfile expects when opening for reading; sf_open_virtual then
    // fills in channels and samplerate.
    SF_INFO info = {};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &m);
    // Room for kBlock frames of every channel, so 1024 floats for mono and 2048 for stereo.
    std::vector<float> decoded(static_cast<size_t>(kBlock) * info.channels);
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        StreamDirectSecond(f, info, decoded.data(), out.data());
        benchmark::DoNotOptimize(decoded.data());
    }
    sf_close(f);
}

// Each fixture is built once, on its first use, and shared by its mixer and direct benchmark so
// both decode the same bytes.
const AudioFixtures::Bytes& Wav()
{
    static AudioFixtures::Bytes data = AudioFixtures::ToneWav(440.0, 5.0);
    return data;
}
const AudioFixtures::Bytes& Ogg()
{
    static AudioFixtures::Bytes data = AudioFixtures::ToneOgg(440.0, 5.0);
    return data;
}
const AudioFixtures::Bytes& Mp3()
{
    static AudioFixtures::Bytes data = AudioFixtures::ToneMp3(440.0, 5.0);
    return data;
}

void BM_WavMixer(benchmark::State& s) { Stream(s, Wav()); }
void BM_WavDirect(benchmark::State& s) { StreamDirect(s, Wav()); }
void BM_OggMixer(benchmark::State& s) { Stream(s, Ogg()); }
void BM_OggDirect(benchmark::State& s) { StreamDirect(s, Ogg()); }
void BM_Mp3Mixer(benchmark::State& s) { Stream(s, Mp3()); }
void BM_Mp3Direct(benchmark::State& s) { StreamDirect(s, Mp3()); }

void BM_ModuleMixer(benchmark::State& state)
{
    InitManual();
    // The module is built anew for each run and must stay alive until BASS_MusicFree, since BASS
    // loads it from this memory.
    AudioFixtures::Bytes data = AudioFixtures::Module();
    BASS_Init(0, kRate, 0, nullptr);
    BASS_Start();
    HMUSIC h = BASS_MusicLoad(TRUE, data.data(), 0, static_cast<DWORD>(data.size()), 0x2412 | BASS_MUSIC_LOOP);
    BASS_MusicPlayEx(h, 0xFFFF0000u, -1, TRUE);
    RenderSeconds(state);
    BASS_MusicFree(h);
    BASS_Free();
}

// libopenmpt renders straight into float stereo at kRate, so this path needs no conversion step.
ONE_SECOND void ModuleDirectSecond(openmpt_module* m, float* out)
{
    for (int n = 0; n < kRate; n += kBlock)
        openmpt_module_read_interleaved_float_stereo(m, kRate, kBlock, out);
}

void BM_ModuleDirect(benchmark::State& state)
{
    AudioFixtures::Bytes data = AudioFixtures::Module();
    openmpt_module* m = openmpt_module_create_from_memory2(data.data(), data.size(), openmpt_log_func_silent, nullptr,
                                                           openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    // A repeat count of -1 loops the module forever, so reads never run dry.
    openmpt_module_set_repeat_count(m, -1);
    openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, -1);
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        ModuleDirectSecond(m, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    openmpt_module_destroy(m);
}

// The SID back end's path: the emulator fills 2048-byte buffers as the feeder does.
struct Sid
{
    // The engine is configured to match the wave-out format opened below: 22050 Hz, 16-bit signed,
    // mono, so 2048 bytes hold 1024 samples.
    emuEngine m_Engine;
    sidTune* m_Tune;
    Sid()
    {
        emuConfig config;
        m_Engine.getConfig(config);
        config.frequency = 22050;
        config.bitsPerSample = SIDEMU_16BIT;
        config.sampleFormat = SIDEMU_SIGNED_PCM;
        config.channels = SIDEMU_MONO;
        config.volumeControl = SIDEMU_VOLCONTROL;
        config.memoryMode = MPU_PLAYSID_ENVIRONMENT;
        config.autoPanning = SIDEMU_CENTEREDAUTOPANNING;
        m_Engine.setConfig(config);
        AudioFixtures::Bytes data = AudioFixtures::PsidTone(440.0);
        // The tune is built from the fixture's bytes and owned here; the destructor deletes it.
        m_Tune = new sidTune(data.data(), static_cast<udword>(data.size()));
        sidEmuInitializeSong(m_Engine, *m_Tune, 0);
    }
    ~Sid()
    {
        delete m_Tune;
    }
};

// The SID player's feeder: a ring of eight wave-out buffers, refilled as the mixer completes them.
struct SidFeed
{
    Sid* m_Sid;
    HWAVEOUT m_Handle;
    unsigned char m_Buffers[8][2048];
    WAVEHDR m_Headers[8];
    // Index of the next header to check, wrapping through 0 to 7 in the order the buffers were
    // queued.
    int m_Ring;
};

ONE_SECOND void SidMixerSecond(SidFeed& feed, float* out)
{
    for (int n = 0; n < kRate; n += kBlock)
    {
        // Every header the device has finished with is refilled in ring order; the loop stops at
        // the first one still playing, so at most eight are refilled per block.
        while (feed.m_Headers[feed.m_Ring].dwFlags & WHDR_DONE)
        {
            WAVEHDR& header = feed.m_Headers[feed.m_Ring];
            sidEmuFillBuffer(feed.m_Sid->m_Engine, *feed.m_Sid->m_Tune, feed.m_Buffers[feed.m_Ring], 2048);
            header.lpData = reinterpret_cast<LPSTR>(feed.m_Buffers[feed.m_Ring]);
            header.dwBufferLength = 2048;
            header.dwFlags = 0;
            waveOutUnprepareHeader(feed.m_Handle, &header, sizeof(WAVEHDR));
            waveOutPrepareHeader(feed.m_Handle, &header, sizeof(WAVEHDR));
            waveOutWrite(feed.m_Handle, &header, sizeof(WAVEHDR));
            feed.m_Ring = (feed.m_Ring + 1) % 8;
        }
        AudioMixer::Render(out, kBlock);
    }
}

void BM_SidWaveOutMixer(benchmark::State& state)
{
    InitManual();
    Sid sid;
    // PCM, 1 channel, 22050 Hz, 44100 bytes per second (22050 samples of 2 bytes), block align 2,
    // 16 bits.
    WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    static SidFeed feed;
    feed.m_Sid = &sid;
    feed.m_Handle = nullptr;
    feed.m_Ring = 0;
    waveOutOpen(&feed.m_Handle, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL);
    // All headers start marked done, so the first pass of SidMixerSecond fills and queues all
    // eight buffers.
    for (WAVEHDR& hdr : feed.m_Headers)
    {
        hdr = WAVEHDR();
        hdr.dwFlags = WHDR_DONE;
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        SidMixerSecond(feed, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Reset hands back any queued buffers, so they can be unprepared before the device closes.
    waveOutReset(feed.m_Handle);
    for (WAVEHDR& hdr : feed.m_Headers)
        waveOutUnprepareHeader(feed.m_Handle, &hdr, sizeof(WAVEHDR));
    waveOutClose(feed.m_Handle);
}

// One second of sound: 22050 source samples, each giving two output frames.
ONE_SECOND void SidDirectSecond(Sid& sid, short* buffer, float* out, float& previous)
{
    // 22 blocks (n = 0 to 21504) give 22528 samples, which become 45056 output frames, the same
    // count as the mixer's 44 blocks.
    for (int n = 0; n < 22050; n += 1024)
    {
        sidEmuFillBuffer(sid.m_Engine, *sid.m_Tune, buffer, 2048);
        for (int i = 0; i < 1024; ++i)
        {
            // Samples are scaled to [-1, 1); each source sample gives the midpoint with the
            // previous one, then itself, for example previous 0.2 and x 0.4 give frames 0.3 then
            // 0.4.
            const float x = buffer[i] * (1.0f / 32768.0f);
            out[4 * i] = out[4 * i + 1] = 0.5f * (previous + x);
            out[4 * i + 2] = out[4 * i + 3] = x;
            previous = x;
        }
        benchmark::DoNotOptimize(out);
    }
}

void BM_SidDirect(benchmark::State& state)
{
    Sid sid;
    static short buffer[1024];
    // 1024 samples, each giving two stereo frames: 4096 floats.
    std::vector<float> out(2048 * 2);
    // previous carries across blocks and iterations, so the interpolation has no seam at block
    // edges.
    float previous = 0.0f;
    for (auto _ : state)
        SidDirectSecond(sid, buffer, out.data(), previous);
}
}

// Times are reported in milliseconds per iteration, that is per rendered second, in mixer and
// direct pairs.
BENCHMARK(BM_WavMixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggMixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3Mixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleMixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidWaveOutMixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidDirect)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
