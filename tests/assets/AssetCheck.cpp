// Checks the default data against its config.xml: every named file exists, every image decodes
// with the sizes the player relies on, every tune decodes to sound of about its stated length; and the
// images of the background effects.
// Usage: AssetCheck <assets directory> [directory of a fresh generator run to compare with]
#include <algorithm>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include <jpeglib.h>
#include <libopenmpt/libopenmpt.h>
#include <sidplay/player.h>
#include <sndfile.h>
#include <tinyxml.h>

#include "CreditsLines.h"

namespace {

// Count of failed checks. Each check reports through Fail and carries on, and main turns any
// nonzero count into exit code 1.
int g_Failures = 0;

void Fail(const std::string& what)
{
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++g_Failures;
}

// Returns false only when the file cannot be opened, so an empty file gives true with no data.
bool ReadAll(const std::string& path, std::vector<unsigned char>& data)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// Decoded image reduced to one brightness byte per pixel, with width * height bytes and row 0 at
// the top.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> grey;  // brightness per pixel, as an alpha image gives it
};

// jpeglib reaches its error manager through info.err. Since mgr is the first member, that pointer
// can be cast back to the whole struct to find jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Replaces jpeglib's default error exit, which would end the program, with a jump back to
// DecodeJpeg's setjmp.
void JpegFail(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

bool DecodeJpeg(const std::vector<unsigned char>& data, Image& out)
{
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    // setjmp returns nonzero only when JpegFail jumps back here, so any decoding error cleans up
    // and yields false instead of stopping the checker.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    out.width = info.output_width;
    out.height = info.output_height;
    int comps = info.output_components;
    std::vector<unsigned char> row(static_cast<size_t>(out.width) * comps);
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
        for (int x = 0; x < out.width; ++x) {
            int sum = 0;
            for (int c = 0; c < comps; ++c)
                sum += row[x * comps + c];
            // A one-component image keeps its value. Otherwise the components are summed and
            // scaled by 0.34, so an RGB pixel of 30, 60, 90 gives 180 * 0.34 = 61.2, stored as 61,
            // with min capping the result at 255.
            out.grey.push_back(static_cast<unsigned char>(std::min(255, comps == 1 ? sum : static_cast<int>(sum * 0.34f))));
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The TGA kinds the texture loader reads: uncompressed or run-length true colour, 24 or 32 bits
bool DecodeTga(const std::vector<unsigned char>& d, Image& out)
{
    // A TGA header is 18 bytes, so anything shorter cannot be read.
    if (d.size() < 18)
        return false;
    // Byte 2 is the image type, byte 16 the bits per pixel, and bytes 12 to 15 the little-endian
    // width and height. Type 2 is uncompressed true colour and type 10 its run-length form.
    int type = d[2], depth = d[16];
    out.width = d[12] | (d[13] << 8);
    out.height = d[14] | (d[15] << 8);
    if ((type != 2 && type != 10) || (depth != 24 && depth != 32) || out.width < 1 || out.height < 1)
        return false;
    // Pixel data follows the header, then d[0] bytes of image ID, then a colour map when byte 1
    // says one is present. The map's size is its entry count (bytes 5 and 6) times bits per entry
    // (byte 7), rounded up to whole bytes, so 256 entries of 24 bits add 768 bytes.
    size_t pos = 18 + d[0] + (d[1] == 1 ? ((d[5] | (d[6] << 8)) * d[7] + 7) / 8 : 0);
    size_t bpp = depth / 8, count = static_cast<size_t>(out.width) * out.height;
    std::vector<unsigned char> bottomUp;
    // Brightness from the first three bytes of a stored pixel; a 32-bit pixel's fourth byte is
    // ignored.
    auto pixel = [&](size_t at) {
        return static_cast<unsigned char>(std::min(255, static_cast<int>((d[at] + d[at + 1] + d[at + 2]) * 0.34f)));
    };
    // Each pass appends one raw pixel or one run-length packet. Every read is bounds-checked, so a
    // truncated file returns false instead of reading past the data.
    while (bottomUp.size() < count) {
        if (type == 2) {
            if (pos + bpp > d.size())
                return false;
            bottomUp.push_back(pixel(pos));
            pos += bpp;
            continue;
        }
        if (pos >= d.size())
            return false;
        // The low seven bits plus one give the packet's pixel count, so 0x83 means 4 and 0x02
        // means 3. The high bit chooses one repeated pixel over that many literal pixels.
        int h = d[pos++], n = (h & 0x7F) + 1;
        if (h & 0x80) {
            if (pos + bpp > d.size())
                return false;
            for (int i = 0; i < n; ++i)
                bottomUp.push_back(pixel(pos));
            pos += bpp;
        } else {
            if (pos + bpp * n > d.size())
                return false;
            for (int i = 0; i < n; ++i, pos += bpp)
                bottomUp.push_back(pixel(pos));
        }
    }
    // A final packet may run past width * height pixels, and the surplus is dropped here.
    bottomUp.resize(count);
    out.grey.resize(count);
    // Rows are copied in reverse order, so the last stored row becomes row 0 of grey.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.grey[static_cast<size_t>(y) * out.width],
                    &bottomUp[static_cast<size_t>(out.height - 1 - y) * out.width], out.width);
    return true;
}

// Gives the lower-cased extension with its dot, or an empty string when the last path component
// has no dot. "a.d/file" gives "" and "Font.TGA" gives ".tga".
std::string Extension(const std::string& path)
{
    size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string e = path.substr(dot);
    for (char& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// Inserts "_alpha" before the extension, which comes back lower-cased, so "skin/Font.TGA" becomes
// "skin/Font_alpha.tga". A path without an extension just gets "_alpha" appended.
std::string AlphaName(const std::string& path)
{
    std::string e = Extension(path);
    return path.substr(0, path.size() - e.size()) + "_alpha" + e;
}

// Reports a missing file or failed decode itself, so callers only act on the returned flag.
bool LoadImage(const std::string& path, Image& img)
{
    std::vector<unsigned char> data;
    if (!ReadAll(path, data)) {
        Fail("missing image " + path);
        return false;
    }
    std::string e = Extension(path);
    bool ok = e == ".jpg" ? DecodeJpeg(data, img) : e == ".tga" ? DecodeTga(data, img) : false;
    if (!ok)
        Fail("image does not decode (only .jpg and .tga load): " + path);
    return ok;
}

// Colour image plus its alpha twin; the alpha image must match in size and mark some pixels
bool LoadPair(const std::string& path, Image& colour, Image& alpha)
{
    // The alpha twin is tried only after the colour image loaded, and either failure is already
    // reported.
    if (!LoadImage(path, colour) || !LoadImage(AlphaName(path), alpha))
        return false;
    if (colour.width != alpha.width || colour.height != alpha.height) {
        Fail("alpha image size differs: " + path);
        return false;
    }
    return true;
}

// Counts the alpha pixels above 25; CheckSkin compares this count with a button's area.
int Marked(const Image& alpha)
{
    return static_cast<int>(std::count_if(alpha.grey.begin(), alpha.grey.end(), [](unsigned char a) { return a > 25; }));
}

// Root mean square of the samples, or 0 for none; a constant 0.5 gives 0.5.
double Rms(const std::vector<float>& v)
{
    double s = 0;
    for (float x : v)
        s += static_cast<double>(x) * x;
    return v.empty() ? 0 : std::sqrt(s / v.size());
}

// Seconds of audio the tune gives, or -1 when it does not decode; rms gets the level of its first seconds
double DecodeTune(const std::string& path, double& rms)
{
    std::vector<unsigned char> data;
    if (!ReadAll(path, data))
        return -1;
    std::string e = Extension(path);
    // Cleared first, so a failed decode never leaves the caller's earlier level in place.
    rms = 0;
    if (e == ".sid") {
        emuEngine engine;
        emuConfig cfg;
        engine.getConfig(cfg);
        // Renders 16-bit signed mono at 22050 Hz, so the five-second buffer below holds 22050 * 5
        // = 110250 samples.
        cfg.frequency = 22050;
        cfg.bitsPerSample = 16;
        cfg.sampleFormat = SIDEMU_SIGNED_PCM;
        cfg.channels = SIDEMU_MONO;
        cfg.volumeControl = SIDEMU_VOLCONTROL;
        cfg.memoryMode = MPU_PLAYSID_ENVIRONMENT;
        engine.setConfig(cfg);
        sidTune tune(data.data(), static_cast<udword>(data.size()));
        if (!tune.getStatus() || !sidEmuInitializeSong(engine, tune, 0))
            return -1;
        std::vector<short> pcm(22050 * 5);
        // The fill length is given in bytes, two per sample.
        sidEmuFillBuffer(engine, tune, pcm.data(), static_cast<udword>(pcm.size() * 2));
        std::vector<float> f(pcm.begin(), pcm.end());
        for (float& x : f)
            x /= 32768.0f;
        rms = Rms(f);
        // main treats anything from 1e8 seconds upward as this marker and skips the length check.
        return 1e9;  // a SID tune loops; its length is the config's business
    }
    if (e == ".ogg" || e == ".wav" || e == ".mp3") {
        SF_INFO info{};
        // sf_open_fd reads from a file descriptor, so the bytes go into an anonymous temporary
        // file that is rewound before opening.
        FILE* tmp = std::tmpfile();
        if (!tmp)
            return -1;
        std::fwrite(data.data(), 1, data.size(), tmp);
        std::fflush(tmp);
        std::rewind(tmp);
        SNDFILE* f = sf_open_fd(fileno(tmp), SFM_READ, &info, 0);
        if (!f) {
            std::fclose(tmp);
            return -1;
        }
        // Room for the first five seconds of interleaved samples, 441000 for 44100 Hz stereo. The
        // vector is then shrunk to what was read.
        std::vector<float> pcm(static_cast<size_t>(info.samplerate) * info.channels * 5);
        sf_count_t got = sf_read_float(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
        pcm.resize(static_cast<size_t>(std::max<sf_count_t>(0, got)));
        rms = Rms(pcm);
        // The length comes from the frame count sndfile reports, not from the five seconds read.
        double seconds = static_cast<double>(info.frames) / info.samplerate;
        sf_close(f);
        std::fclose(tmp);
        return seconds;
    }
    // Every other extension is handed to libopenmpt as a tracker module.
    openmpt_module* mod = openmpt_module_create_from_memory2(data.data(), data.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (!mod)
        return -1;
    std::vector<float> pcm(44100 * 2 * 5);
    // Renders up to five seconds at 44100 Hz; the count is in frames of two floats each.
    size_t frames = openmpt_module_read_interleaved_float_stereo(mod, 44100, pcm.size() / 2, pcm.data());
    pcm.resize(frames * 2);
    rms = Rms(pcm);
    double seconds = openmpt_module_get_duration_seconds(mod);
    openmpt_module_destroy(mod);
    return seconds;
}

// Looks up the name case-insensitively; a missing attribute and an empty one both give "".
std::string Attr(const TiXmlElement* e, const char* name)
{
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        if (strcasecmp(a->Name(), name) == 0)
            return a->Value();
    return "";
}

// Returns the text before the first comma, or all of it when there is none, so "a.tga,b.tga" gives
// "a.tga".
std::string Channel0(const std::string& v)
{
    return v.substr(0, v.find(','));
}

// Every credits line, drawn with the skin's font, stays inside the panel's rounded border at
// either end of its sway.
void CheckCredits(const std::map<int, int>& glyphWidths, int charSpace, int panelWidth, int panelHeight)
{
    // Margin in pixels kept clear inside the panel's rounded border.
    const int border = 12;
    // Without a panel width or any glyph widths there is nothing to measure.
    if (panelWidth <= 0 || glyphWidths.empty())
        return;
    for (const SCreditsLine& line : CreditsLines) {
        int width = 0;
        for (const char* c = line.text; *c; ++c) {
            auto glyph = glyphWidths.find(static_cast<unsigned char>(*c));
            // Widths add up with charSpace between neighbours but none after the last character,
            // and a character without a glyph adds nothing. "AB" with widths 10 and 12 and
            // charSpace 2 is 24 pixels wide.
            width += (glyph == glyphWidths.end() ? 0 : glyph->second) + (c[1] ? charSpace : 0);
        }
        float sway = line.sways ? CreditsSway : 0.0f;
        // A swaying line moves CreditsSway pixels each way, so x = 20, sway 5 and width 24 span 15
        // to 49.
        float left = line.x - sway, right = line.x + sway + width;
        if (left < border || right > panelWidth - border)
            Fail("credits line \"" + std::string(line.text) + "\" spans " + std::to_string(left) + " to " +
                 std::to_string(right) + " of its panel's " + std::to_string(panelWidth) + " pixels");
        // 16 is the glyph height, matching the 1024 by 16 font image CheckSkin requires.
        if (line.y < border || line.y + 16 > panelHeight - border)
            Fail("credits line \"" + std::string(line.text) + "\" lies outside its panel's height");
    }
}

void CheckSkin(const std::string& root, const std::string& skinDir, const TiXmlElement* skin, int width, int height)
{
    // Paths are relative to the skin folder, and only the first comma-separated name of an
    // attribute is used.
    auto path = [&](const std::string& name) { return root + skinDir + Channel0(name); };
    std::string splash = Attr(skin, "splashimage");
    Image img, alpha;
    if (splash.empty())
        Fail("skin has no splash image");
    else
        LoadImage(path(splash), img);
    Image windowAlpha;
    // Left, top, right and bottom of each area where text is drawn, checked after the loop against
    // the window's alpha.
    std::vector<std::pair<std::string, std::vector<int>>> textAreas;
    std::set<int> codes;
    std::map<int, int> glyphWidths;
    int charSpace = 0;
    int panelWidth = 0, panelHeight = 0;
    // Child elements counted by lower-cased kind, for the required-kind checks at the end.
    std::map<std::string, int> counts;
    for (const TiXmlElement* e = skin->FirstChildElement(); e; e = e->NextSiblingElement()) {
        std::string kind = e->Value();
        for (char& c : kind)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ++counts[kind];
        if (kind == "window") {
            if (LoadPair(path(Attr(e, "image")), img, alpha)) {
                if (img.width != width || img.height != height)
                    Fail("window image is not the window's size");
                // Kept for the text-area check, because img and alpha are overwritten by later
                // elements.
                windowAlpha = alpha;
            }
        } else if (kind == "region") {
            Image r;
            if (LoadImage(path(Attr(e, "image")), r)) {
                if (r.width != width || r.height != height)
                    Fail("region image is not the window's size");
                // Pixels above zero count as kept, so a 640 by 480 region needs at least 153600 of
                // them.
                int open = static_cast<int>(std::count_if(r.grey.begin(), r.grey.end(), [](unsigned char v) { return v > 0; }));
                if (open < width * height / 2)
                    Fail("region image cuts away most of the window");
            }
        } else if (kind == "buttonctrl" || kind == "volumectrl") {
            // Buttons name their normal image with "hoover", volume controls with "image".
            const char* imageAttr = kind == "buttonctrl" ? "hoover" : "image";
            std::string pos = Attr(e, "pos");
            int x = 0, y = 0;
            if (std::sscanf(pos.c_str(), "%d,%d", &x, &y) != 2)
                Fail(kind + " without a position");
            if (LoadPair(path(Attr(e, imageAttr)), img, alpha)) {
                if (x < 0 || y < 0 || x + img.width > width || y + img.height > height)
                    Fail(kind + " " + Attr(e, "action") + " lies outside the window");
                // At least a third of the image's pixels must be marked, for example 1000 of a 100
                // by 30 button.
                if (Marked(alpha) < img.width * img.height / 3)
                    Fail(kind + " " + Attr(e, "action") + " has almost no area the mouse can hit");
                // Pressed and checked images, when named, must load as pairs of the same size as
                // the normal image.
                for (const char* state : {"mousedown", "check"}) {
                    std::string s = Attr(e, state);
                    Image si, sa;
                    if (!s.empty() && LoadPair(path(s), si, sa) && (si.width != img.width || si.height != img.height))
                        Fail(std::string(state) + " image differs in size from the hoover image: " + s);
                }
            }
        } else if (kind == "font") {
            if (LoadPair(path(Attr(e, "file")), img, alpha) && (img.width != 1024 || img.height != 16))
                Fail("font image is not 1024 by 16 pixels");
            if (Attr(e, "charspace").empty())
                Fail("font without charspace");
            charSpace = std::atoi(Attr(e, "charspace").c_str());
            for (const TiXmlElement* c = e->FirstChildElement("char"); c; c = c->NextSiblingElement("char")) {
                int code = std::atoi(Attr(c, "ascii").c_str()), left = -1, w = -1;
                std::sscanf(Attr(c, "value").c_str(), "%d,%d", &left, &w);
                // value holds "left,width" within the 1024-pixel-wide font image. When it does not
                // parse, left and w stay -1 and the char is rejected.
                if (code < 0 || code > 254 || left < 0 || w < 1 || left + w > 1024) {
                    Fail("bad font char " + std::to_string(code));
                    continue;
                }
                // the column left of a glyph must be clear, else filtering pulls in the neighbour's ink
                if (left > 0 && alpha.width == 1024) {
                    for (int y = 0; y < alpha.height; ++y)
                        if (alpha.grey[static_cast<size_t>(y) * alpha.width + left - 1] > 8) {
                            Fail("font glyph " + std::to_string(code) + " touches its left neighbour");
                            break;
                        }
                }
                // Accepted codes feed the printable-ASCII check, and their widths feed
                // CheckCredits.
                codes.insert(code);
                glyphWidths[code] = w;
            }
        } else if (kind == "infopanel" || kind == "cursor") {
            LoadPair(path(Attr(e, "image")), img, alpha);
            int x = 0, y = 0;
            if (kind == "infopanel" && std::sscanf(Attr(e, "pos").c_str(), "%d,%d", &x, &y) == 2)
                textAreas.push_back({"credits panel", {x, y, x + img.width, y + img.height}});
            if (kind == "infopanel") {
                panelWidth = img.width;
                panelHeight = img.height;
            }
            if (kind == "cursor" && (img.width > 64 || img.height > 64))
                Fail("cursor image is larger than a cursor");
        } else if (kind == "scroller") {
            int l, t, r, b;
            // The rectangle must be wider than zero and at least one 16-pixel glyph tall.
            if (std::sscanf(Attr(e, "rect").c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) != 4 || r <= l || b - t < 16)
                Fail("scroller rectangle is empty or lower than a glyph");
            if (std::atoi(Attr(e, "numchars").c_str()) < 2)
                Fail("scroller needs at least two character slots");
            textAreas.push_back({"scroller", {l, t, r, b}});
        } else if (kind == "songinfo") {
            int x = 0, y = 0;
            std::sscanf(Attr(e, "pos").c_str(), "%d,%d", &x, &y);
            // four lines 15 pixels apart, about 200 pixels wide
            textAreas.push_back({"song information", {x, y, x + 200, y + 61}});
        }
    }
    // texts and credits are drawn before the window image: it must let them through
    for (const auto& area : textAreas) {
        // The scan is clipped to the window alpha's bounds.
        const std::vector<int>& r = area.second;
        // With no window alpha there is nothing to check any area against.
        if (windowAlpha.grey.empty())
            break;
        int worst = 0;
        for (int y = std::max(0, r[1]); y < std::min(windowAlpha.height, r[3]); ++y)
            for (int x = std::max(0, r[0]); x < std::min(windowAlpha.width, r[2]); ++x)
                worst = std::max<int>(worst, windowAlpha.grey[static_cast<size_t>(y) * windowAlpha.width + x]);
        // One pixel of the window alpha above 140 inside the area is enough to fail it.
        if (worst > 140)
            Fail("the window image covers the " + area.first);
    }
    CheckCredits(glyphWidths, charSpace, panelWidth, panelHeight);
    // Every printable ASCII code, 32 (space) to 126 (tilde), needs a glyph.
    for (int c = 32; c <= 126; ++c)
        if (!codes.count(c))
            Fail("font has no glyph for code " + std::to_string(c));
    // counts[] yields zero for a kind never seen, so each listed kind that is absent fails.
    for (const char* kind : {"window", "region", "font", "infopanel", "songinfo", "scroller", "cursor", "volumectrl"})
        if (!counts[kind])
            Fail(std::string("skin has no ") + kind);
    if (counts["buttonctrl"] < 10)
        Fail("skin has fewer buttons than the player's actions need");
}

// The images the background effects load from fixed paths. They are drawn additively, so they must
// not be black; the wire's images get a full mip chain, so they are square powers of two of at least 64.
void CheckEffects(const std::string& root)
{
    const struct {
        const char* path;
        int minimum;
    } images[] = {{"effects/gridimage/gridimage.jpg", 1}, {"effects/gridimage/gridimage2.jpg", 1},
                  {"effects/wire/line.jpg", 64}, {"effects/wire/particle.jpg", 64}};
    for (const auto& e : images) {
        Image img;
        if (!LoadImage(root + e.path, img))
            continue;
        // v & (v - 1) clears the lowest set bit, so the result is zero only for powers of two: 64
        // & 63 is 0, 96 & 95 is 64.
        auto powerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
        // A minimum of 1 asks only for powers of two; 64 also asks for a square at least 64 on a
        // side.
        if (!powerOfTwo(img.width) || !powerOfTwo(img.height) || img.width < e.minimum || img.height < e.minimum ||
            (e.minimum > 1 && img.width != img.height))
            Fail(std::string("effect image has an unusable size: ") + e.path);
        int brightest = 0;
        for (unsigned char g : img.grey)
            brightest = std::max<int>(brightest, g);
        // The brightest pixel must reach 128 of 255.
        if (brightest < 128)
            Fail(std::string("effect image is too dark to show when added: ") + e.path);
    }
}

// The .nfo file the intro's credits box points to: plain ASCII that any viewer shows as it stands,
// naming every key and giving a tune line the player reads as one
void CheckNfo(const std::string& root)
{
    const std::string path = root + "musicdisk.nfo";
    std::vector<unsigned char> data;
    if (!ReadAll(path, data)) {
        Fail("missing " + path);
        return;
    }
    std::string text(data.begin(), data.end());
    size_t column = 0;
    for (unsigned char c : text) {
        if (c == '\n') {
            column = 0;
            continue;
        }
        // Any byte outside 32..126 fails, carriage returns and tabs included, so lines must end in
        // a bare newline.
        if (c < 32 || c > 126)
            Fail("musicdisk.nfo holds a byte that is not printable ASCII: " + std::to_string(c));
        // Fires on the 79th character of a line, and only once per line however long it runs.
        if (++column == 79)
            Fail("musicdisk.nfo has a line wider than 78 columns");
    }
    // Each key must start a line after two spaces, since the search includes the newline before
    // them.
    for (const char* key : {"X ", "C ", "N / B", "R ", "Up / Down", "L ", "F1", "I / S / E", "Esc"})
        if (text.find(std::string("\n  ") + key) == std::string::npos)
            Fail(std::string("musicdisk.nfo names no key ") + key);
    size_t tune = text.find("<tune ");
    // The tune line runs from "<tune " to the next "/>". If either is absent an empty string is
    // parsed, which gives no root element.
    size_t end = tune == std::string::npos ? tune : text.find("/>", tune);
    TiXmlDocument line;
    line.Parse(end == std::string::npos ? "" : text.substr(tune, end + 2 - tune).c_str());
    const TiXmlElement* e = line.RootElement();
    if (!e) {
        Fail("musicdisk.nfo shows no tune line");
        return;
    }
    // Unlike Attr, Attribute matches names case-sensitively.
    for (const char* a : {"file", "title", "author", "length", "info"})
        if (!e->Attribute(a))
            Fail(std::string("the tune line of musicdisk.nfo has no ") + a);
}

// Files of a fresh generator run must equal the committed ones; streams compare by their decoded samples
void CompareTrees(const std::string& committed, const std::string& fresh, const std::vector<std::string>& files)
{
    for (const std::string& f : files) {
        std::vector<unsigned char> a, b;
        if (!ReadAll(committed + f, a) || !ReadAll(fresh + f, b)) {
            Fail("regenerated tree lacks " + f);
            continue;
        }
        // Ogg streams are compared by decoding both files: lengths must agree within 0.01 s and
        // first-five-second levels within 0.001.
        if (Extension(f) == ".ogg") {
            double ra, rb;
            double la = DecodeTune(committed + f, ra), lb = DecodeTune(fresh + f, rb);
            if (std::fabs(la - lb) > 0.01 || std::fabs(ra - rb) > 1e-3)
                Fail("regenerated stream differs: " + f);
        } else if (a != b) {
            Fail("regenerated file differs from the committed one: " + f + " (run the RegenerateAssets target)");
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means bad usage, 1 any failure, 0 all checks passed.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <assets directory> [fresh generator output]\n", argv[0]);
        return 2;
    }
    std::string root = argv[1];
    if (root.back() != '/')
        root += '/';
    TiXmlDocument doc;
    if (!doc.LoadFile((root + "config.xml").c_str())) {
        Fail("config.xml does not parse");
        return 1;
    }
    // the generator writes the root element first
    const TiXmlElement* top = doc.FirstChild() ? doc.FirstChild()->ToElement() : nullptr;
    // An XML declaration or comment ahead of the root element makes FirstChild a non-element and
    // fails here.
    if (!top) {
        Fail("config.xml does not begin with its root element");
        return 1;
    }
    // Defaults used when config.xml sets no such property. Property elements in any settings
    // element override them, and later ones win.
    std::map<std::string, std::string> settings = {{"width", "640"}, {"height", "480"},
                                                   {"albumdir", "albums/skorvel01/"}, {"skindir", "skins/stdskin/"}};
    for (const TiXmlElement* s = top->FirstChildElement("settings"); s; s = s->NextSiblingElement("settings"))
        for (const TiXmlElement* p = s->FirstChildElement("property"); p; p = p->NextSiblingElement("property"))
            settings[Attr(p, "name")] = Attr(p, "value");
    // atoi gives 0 for a non-numeric value, which then fails the size checks in CheckSkin.
    int width = std::atoi(settings["width"].c_str()), height = std::atoi(settings["height"].c_str());
    const TiXmlElement* skin = top->FirstChildElement("skin");
    if (!skin)
        Fail("config.xml has no skin");
    else
        CheckSkin(root, settings["skindir"], skin, width, height);
    CheckEffects(root);
    CheckNfo(root);
    Image cover, coverAlpha;
    // Uses the fixed standard skin folder, not skindir, and checks only that the pair loads and
    // matches in size.
    LoadPair(root + "skins/stdskin/album_cover.jpg", cover, coverAlpha);

    std::vector<std::string> files;
    int tunes = 0;
    for (const TiXmlElement* t = top->FirstChildElement("tune"); t; t = t->NextSiblingElement("tune")) {
        ++tunes;
        std::string file = settings["albumdir"] + Attr(t, "file");
        files.push_back(file);
        for (const char* a : {"title", "author", "info"})
            if (Attr(t, a).empty())
                Fail(file + " has no " + a);
        int m = 0, s = 0;
        // length is "minutes:seconds" with seconds at most 59 and a total of at least 10. "3:07"
        // gives 187 seconds and "0:09" fails.
        if (std::sscanf(Attr(t, "length").c_str(), "%d:%d", &m, &s) != 2 || s > 59 || m * 60 + s < 10)
            Fail(file + " has no usable length");
        // Checks run in order: no decode, then an RMS below 0.01, then length within 1.5 s either
        // way, skipped for the SID marker.
        double rms = 0, seconds = DecodeTune(root + file, rms);
        if (seconds < 0)
            Fail(file + " does not decode");
        else if (rms < 0.01)
            Fail(file + " is silent");
        else if (seconds < 1e8 && std::fabs(seconds - (m * 60 + s)) > 1.5)
            Fail(file + " lasts " + std::to_string(seconds) + " s, not its stated length");
        std::printf("%s: level %.3f\n", file.c_str(), rms);
    }
    if (tunes < 3)
        Fail("fewer than three tunes");
    if (argc > 2) {
        std::string fresh = argv[2];
        if (fresh.back() != '/')
            fresh += '/';
        // Besides the tunes, both text files and every regular file under the three folders are
        // compared, as paths relative to root.
        files.push_back("config.xml");
        files.push_back("musicdisk.nfo");
        // every file of the committed skin, effect and icon folders
        for (const char* folder : {"skins", "effects", "icons"})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root + folder))
                if (entry.is_regular_file())
                    files.push_back(std::filesystem::relative(entry.path(), root).string());
        CompareTrees(root, fresh, files);
    }
    if (g_Failures)
        return 1;
    std::printf("assets consistent\n");
    return 0;
}
