/*
 * Builds the text of config.xml in memory and then writes it in one go through WriteTextFile. The
 * settings and skin parts come from the Layout constants, the button specs and the font strip's
 * glyph table. The tune list passed in becomes one tune element per entry. Only the tune strings
 * pass through Escape; every other value is a number or a fixed name written unchanged.
 */
#include "ConfigFile.h"

#include "SkinLayout.h"

#include <cstdio>
#include <sstream>

namespace AssetArt {

namespace {

// Replaces the four characters that would break a double-quoted XML attribute; for example, Rock &
// "Roll" becomes Rock &amp; &quot;Roll&quot;. Apostrophes pass unchanged, since every attribute
// here is double-quoted.
std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// Binary mode, so the bytes land exactly as built, with no newline translation. The result is
// false if opening fails, if fewer bytes than the text holds were written, or if closing fails.
bool WriteTextFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return (std::fclose(f) == 0) && ok;
}

bool WriteConfig(const std::string& path, const FontStrip& font, const std::vector<TuneInfo>& tunes)
{
    using namespace Layout;
    std::ostringstream x;
    x << "<musicdisk>\n";
    x << "    <!-- Written by AssetGenerator (assets/generator). Add <tune> lines of your own before the end if\n"
         "         you like: the build leaves this file alone, but the RegenerateAssets target writes it\n"
         "         anew without them, and the test Assets.MatchGenerator reports the difference. A copy of\n"
         "         this folder of your own keeps them apart (see musicdisk.nfo). -->\n";
    x << "    <settings>\n";
    x << "        <property name=\"width\" value=\"" << kWidth << "\"/>\n";
    x << "        <property name=\"height\" value=\"" << kHeight << "\"/>\n";
    x << "        <property name=\"title\" value=\"Skorvel Plonkivar\"/>\n";
    x << "        <property name=\"albumdir\" value=\"" << kAlbumDir << "\"/>\n";
    x << "        <property name=\"skindir\" value=\"" << kSkinDir << "\"/>\n";
    x << "    </settings>\n";
    x << "    <skin splashimage=\"splash.jpg\">\n";
    x << "        <window image=\"window.jpg\"/>\n";
    x << "        <region image=\"region.tga\"/>\n";
    // One buttonctrl per spec, in Layout::Buttons() order. Specs with check set also name their
    // _check image and start unchecked; the file names match those that main writes with
    // WritePair.
    for (const ButtonSpec& b : Buttons()) {
        x << "        <buttonctrl action=\"" << b.action << "\" pos=\"" << b.box.x0 << "," << b.box.y0 << "\" hoover=\""
          << b.file << "_hoover.tga\" mousedown=\"" << b.file << "_down.tga\"";
        if (b.check)
            x << " check=\"" << b.file << "_check.tga\" default=\"0\"";
        x << "/>\n";
    }
    x << "        <volumectrl pos=\"" << kVolume.x0 << "," << kVolume.y0 << "\" image=\"volume.tga\"/>\n";
    x << "        <font file=\"font.tga\" charspace=\"" << kFontCharSpace << "\">\n";
    // Each glyph's left column and width in the font strip, as "left,width"; these are the same
    // numbers DrawFontText uses to cut glyphs for the previews.
    for (size_t i = 0; i < font.code.size(); ++i)
        x << "            <char ascii=\"" << font.code[i] << "\" value=\"" << font.left[i] << "," << font.width[i]
          << "\"/>\n";
    x << "        </font>\n";
    x << "        <infopanel image=\"infopanel.tga\" pos=\"" << kPanel.x0 << "," << kPanel.y0 << "\"/>\n";
    x << "        <songinfo pos=\"" << kSongInfoX << "," << kSongInfoY << "\"/>\n";
    x << "        <scroller rect=\"" << kScroller.x0 << "," << kScroller.y0 << "," << kScroller.x1 << "," << kScroller.y1
      << "\" numchars=\"" << kScrollerChars << "\" speed=\"" << kScrollerSpeed << "\"/>\n";
    x << "        <cursor image=\"cursor.tga\"/>\n";
    x << "    </skin>\n";
    // Tune text fields are escaped, while length is written as a bare number; the info attribute
    // goes on a second, indented line of the same element.
    for (const TuneInfo& t : tunes)
        x << "    <tune file=\"" << Escape(t.file) << "\" title=\"" << Escape(t.title) << "\" author=\"" << Escape(t.author)
          << "\" length=\"" << t.length << "\"\n          info=\"" << Escape(t.info) << "\"/>\n";
    x << "</musicdisk>\n";
    return WriteTextFile(path, x.str());
}

}  // namespace AssetArt
