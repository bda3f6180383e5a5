#ifndef QUENDRAL_AUDIO_FIXTURES_H
#define QUENDRAL_AUDIO_FIXTURES_H

// Generated tunes for the audio tests, and readers of what the SDL disk driver wrote.
#include <string>
#include <vector>

namespace AudioFixtures
{
typedef std::vector<unsigned char> Bytes;

// A sine tone as a sound file through libsndfile's writer; format is an SF_FORMAT_ value
// (type and encoding). Empty when this libsndfile cannot write the format.
Bytes Tone(int format, int rate, int channels, double frequency, double seconds, double amplitude);
Bytes ToneWav(double frequency, double seconds, double amplitude = 0.5);
Bytes ToneOgg(double frequency, double seconds, double amplitude = 0.5);
Bytes ToneMp3(double frequency, double seconds, double amplitude = 0.5);

// A four-channel ProTracker module: one looped sine-cycle sample held for `rows` rows at one
// tick per row (20 ms a row), then the song ends. Its pitch is ModuleFrequency().
Bytes Module(int rows = 64);
double ModuleFrequency();

// A PSID tune whose init routine sets the volume and starts voice 1 (triangle, gate on) at
// the given pitch; its play routine does nothing.
Bytes PsidTone(double frequency);

// Points SDL's disk driver at a fresh file for this test; returns its path.
std::string UseDiskOutput(const std::string& name = "out.raw");

// Waits until the disk output holds `seconds` more of sound than now, so a test's phases are
// measured in output time whatever the machine's load. False when the output stalls.
bool PlayFor(const std::string& path, double seconds);

// Frames the disk output holds now.
long OutputFrames(const std::string& path);

// Where an action of the test reached the disk output, read from the output's own length
// around it: the first frame it can show at lies in [m_First, m_Last]. m_Last allows for the
// device block mixed before the action and written after it, and for the 10 ms windows of
// FirstSound and FirstSilence. A busy machine widens the span; it never moves it.
struct Moment
{
    long m_First;
    long m_Last;
};
// Output blocks the device writes at once.
const long kDeviceBlockFrames = 1024;
// Call Begin before the action and End after it.
Moment Begin(const std::string& path);
void End(const std::string& path, Moment& moment);
// True when frame lies within the moment, allowing `after` more frames of sound the action
// leaves queued (0 for an action that takes effect at the next block).
bool Within(long frame, const Moment& moment, long after = 0);
// Describes a moment for a failure message.
std::string Describe(const Moment& moment);

// Interleaved float stereo as the mixer writes it.
std::vector<float> ReadStereo(const std::string& path);
// Root mean square of one channel (0 left, 1 right) over frames [first, first + count).
double Rms(const std::vector<float>& stereo, int channel, size_t first, size_t count);
// Pitch of one channel from its zero crossings over the given frames, at rate.
double Frequency(const std::vector<float>& stereo, int channel, size_t first, size_t count, int rate);
// Frame index of the first frame whose 10 ms window has an RMS above level, or -1.
long FirstSound(const std::vector<float>& stereo, size_t from, double level, int rate);
// Frame index of the first 10 ms window at or after from whose RMS is below level, or -1.
long FirstSilence(const std::vector<float>& stereo, size_t from, double level, int rate);
}

#endif
