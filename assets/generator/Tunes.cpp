/*
 * Produces the three demo tunes in the given directory. The module and the SID tune come from
 * their builders and are written as raw bytes. The rendered stereo stream is encoded to Ogg Vorbis
 * through libsndfile. Each tune appends a TuneInfo with its file name, title, author, an m:ss
 * length and an info text.
 */
#include "Tunes.h"

#include <algorithm>
#include <cstdio>
#include <sndfile.h>

namespace AssetArt {

namespace {

// Both the write and the close must succeed, and the file is closed even after a short write.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return (std::fclose(f) == 0) && ok;
}

bool WriteOgg(const std::string& path, const std::vector<float>& stereo)
{
    SF_INFO info{};
    // The stream is written as 44100 Hz stereo, which matches the interleaved samples
    // RenderStreamMusic returns.
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    // libsndfile takes the Vorbis quality as a value from 0 to 1, and 0.1 sits near its small-file
    // end.
    double quality = 0.1;
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    sf_set_string(f, SF_STR_TITLE, "Glass Horizon");
    sf_set_string(f, SF_STR_ARTIST, "Quendral Sound Lab");
    // small blocks: the Vorbis encoder takes its working buffer from the stack
    sf_count_t frames = static_cast<sf_count_t>(stereo.size() / 2);
    bool ok = true;
    // The loop stops at the first short block. For example, 10000 frames go out as 4096, 4096 and
    // 1808.
    for (sf_count_t at = 0; ok && at < frames; at += 4096) {
        sf_count_t n = std::min<sf_count_t>(4096, frames - at);
        ok = sf_writef_float(f, stereo.data() + at * 2, n) == n;
    }
    return (sf_close(f) == 0) && ok;
}

std::string Length(double seconds)
{
    // The length is rounded to the nearest second, so 125.6 seconds becomes 126 and prints as
    // 2:06.
    int s = static_cast<int>(seconds + 0.5);
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%d:%02d", s / 60, s % 60);
    return buf;
}

}  // namespace

bool WriteTunes(const std::string& dir, std::vector<TuneInfo>& tunes)
{
    // A failed write clears ok, but the later tunes are still written. Every entry is appended
    // whether or not its file was written.
    bool ok = true;
    std::vector<uint8_t> mod = BuildModule();
    // dir is joined by plain concatenation, so it must end with a path separator.
    ok &= WriteBytes(dir + "copper_bloom.mod", mod);
    tunes.push_back({"copper_bloom.mod", "Copper Bloom", "Quendral Sound Lab", Length(ModuleSeconds()),
                     "Welcome to the Skorvel Plonkivar music disk!   Copper Bloom is a four-channel tracker tune "
                     "in A minor: drums, a bouncing bass, a pad and a lead, all drawn from samples that this "
                     "project's own generator computed.   Press N for the next tune, B for the previous one, "
                     "C to pause, F1 for the credits ...   "});
    std::vector<uint8_t> sid = BuildSidTune();
    ok &= WriteBytes(dir + "frosted_registers.sid", sid);
    tunes.push_back({"frosted_registers.sid", "Frosted Registers", "Quendral Sound Lab", Length(SidSeconds()),
                     "Frosted Registers: three SID voices driven by a tiny 6502 routine written for this disk - "
                     "a pulse bass, a pulse lead and the classic arpeggio chords.   Use the arrow keys for the "
                     "volume, S to hide this scroller and I to hide the song information ...   "});
    std::vector<float> music = RenderStreamMusic();
    ok &= WriteOgg(dir + "glass_horizon.ogg", music);
    // The vector holds two floats per frame at 44100 frames a second, so 2646000 floats give 30
    // seconds, shown as 0:30.
    tunes.push_back({"glass_horizon.ogg", "Glass Horizon", "Quendral Sound Lab", Length(music.size() / 2 / 44100.0),
                     "Glass Horizon: soft pads, a bell arpeggio and a slow pulse, synthesised sample by sample "
                     "and stored as an Ogg Vorbis stream.   Press L to add your own music, R for a random tune "
                     "and Esc to leave ...   "});
    return ok;
}

}  // namespace AssetArt
