/*
 * Reads shader script files. A file is read once, cut into kept lines, and walked by
 * ParseShaderLines, which tracks brace depth: depth 0 holds shader names, depth 1 a shader's body
 * and depth 2 a stage. A names-only read records an SShaderInfo for each name, indexes the name's
 * line in the file's Names map and keeps the file in m_ScriptFiles. A later full read of a kept
 * file starts at that indexed line; a file that is not kept is read, scanned from the top for the
 * name, then freed. A full read builds one CQuake3Shader with its stages and returns at that
 * shader's closing brace.
 */
#include "CQuake3ShaderScript.h"

#include "CFile.h"
#include "CQuake3Bsp.h"
#include "CQuake3Shader.h"
#include "CRenderDevice.h"
#include "CTexture.h"

#include <d3dx8.h>
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace Quendral
{
namespace Sylvarin
{
using Kernal::CFile;
using Kernal::CString;
using Kernal::CTexture;

namespace
{
// Keywords of a shader's own block; the enum follows the list.
const char GeneralKeywords[] =
    "surfaceparm q3map_globaltexture q3map_lightsubdivide q3map_surfacelight qer_trans q3map_lightimage tessSize "
    "cull deformVertexes fogparms skyParms q3map_backshader q3map_sun";
// Each value is the keyword's position in GeneralKeywords: surfaceparm 0, cull 7, skyParms 10,
// q3map_sun 12. Keywords found at other positions reach the default case and are ignored.
enum EGeneralKeyword
{
    GeneralSurfaceParm = 0,
    GeneralCull = 7,
    GeneralSkyParms = 10,
    GeneralSun = 12
};

// Keywords of a stage block; the enum follows the list.
const char StageKeywords[] = "map blendFunc alphaFunc tcgen tcmod depthfunc depthwrite clampmap rgbgen animmap";
// Each value is the keyword's position in StageKeywords, from map at 0 to animmap at 9, so a
// reordered list must reorder this enum too.
enum EStageKeyword
{
    StageMap,
    StageBlendFunc,
    StageAlphaFunc,
    StageTcGen,
    StageTcMod,
    StageDepthFunc,
    StageDepthWrite,
    StageClampMap,
    StageRgbGen,
    StageAnimMap
};

// Pairs each surfaceparm word with the flag bit that is OR'd into the shader's m_SurfaceFlags.
// Matching ignores case and stops at the first matching entry.
const struct
{
    const char* word;
    int bit;
} SurfaceParms[] = {
    {"nodraw", 0x800},        {"alphashadow", 0x2},   {"areaportal", 0x4},   {"clusterportal", 0x8},
    {"donotenter", 0x10},     {"flesh", 0x20},        {"fog", 0x40},         {"lava", 0x80},
    {"metalsteps", 0x100},    {"nodamage", 0x200},    {"nodlight", 0x400},   {"nodrop", 0x1000},
    {"noimpact", 0x2000},     {"nomarks", 0x4000},    {"nolightmap", 0x8000}, {"nosteps", 0x10000},
    {"nonsolid", 0x20000},    {"origin", 0x40000},    {"playerclip", 0x80000}, {"slick", 0x100000},
    {"slime", 0x200000},      {"structural", 0x400000}, {"trans", 0x800000}, {"water", 0x1000000},
};

// Wave function numbers by name: sin 1 ... inversesawtooth 5, others 0.
int WaveType(const CString& name)
{
    static const char* const Names[] = {"sin", "triangle", "square", "sawtooth", "inversesawtooth"};
    // A match at index i gives i + 1, so "Sawtooth" matches at index 3 and gives 4. Matching
    // ignores case.
    for (int i = 0; i < 5; ++i)
    {
        if (_stricmp(name, Names[i]) == 0)
            return i + 1;
    }
    return 0;
}

bool Is(const CString& token, const char* word)
{
    return _stricmp(token, word) == 0;
}

// Differs from TokenAsFloat only in parsing the token with the C library's atof rather than
// CString::AsFloat.
float TokenAtof(const char* line, int n)
{
    CString token;
    GetShaderToken(line, n, token);
    return static_cast<float>(atof(token));
}

float TokenAsFloat(const char* line, int n)
{
    CString token;
    GetShaderToken(line, n, token);
    return token.AsFloat();
}
}

// A '{' anywhere on the line counts. ParseShaderLines tests this before the closing test, so a
// line holding both braces is taken as an opening.
bool ShaderLineOpensBlock(const char* line)
{
    return strchr(line, '{') != nullptr;
}

bool ShaderLineClosesBlock(const char* line)
{
    return strchr(line, '}') != nullptr;
}

// Tokens are split on spaces and tabs only, counting from 0. For "blendFunc gl_one gl_zero", n = 2
// gives "gl_zero". A negative n, or an n past the last token, leaves the token cleared.
void GetShaderToken(const char* line, int n, CString& token)
{
    token.Clear();
    if (n < 0)
        return;
    const char* p = line;
    for (int i = 0;; ++i)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == 0)
            return;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        if (i == n)
        {
            token.Assign(start, static_cast<unsigned>(p - start));
            return;
        }
    }
}

// Takes the line's first word, which also ends at CR or LF, and compares it with each
// space-separated list entry, ignoring case. "  cull none" gives "cull", length 4, at position 7.
// The equal-length test keeps "map" from matching the start of "mapx". Returns -1 for a blank line
// or an unlisted word.
int FindShaderKeyword(const char* line, const char* list)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == 0)
        return -1;
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n')
        ++end;
    size_t length = static_cast<size_t>(end - p);
    int position = 0;
    const char* word = list;
    while (*word)
    {
        const char* wordEnd = strchr(word, ' ');
        size_t wordLength = wordEnd ? static_cast<size_t>(wordEnd - word) : strlen(word);
        if (wordLength == length && _strnicmp(word, p, length) == 0)
            return position;
        ++position;
        if (!wordEnd)
            break;
        word = wordEnd + 1;
    }
    return -1;
}

// Names are matched ignoring case; any unlisted name gives D3DBLEND_ONE.
D3DBLEND GetBlendFactor(const CString& name)
{
    static const struct
    {
        const char* name;
        D3DBLEND factor;
    } Factors[] = {
        {"gl_dst_color", D3DBLEND_DESTCOLOR},
        {"gl_zero", D3DBLEND_ZERO},
        {"gl_one", D3DBLEND_ONE},
        {"gl_src_color", D3DBLEND_SRCCOLOR},
        {"gl_src_alpha", D3DBLEND_SRCALPHA},
        {"gl_one_minus_src_alpha", D3DBLEND_INVSRCALPHA},
        {"gl_one_minus_dst_color", D3DBLEND_INVDESTCOLOR},
        {"gl_dst_alpha", D3DBLEND_DESTALPHA},
        {"gl_one_minus_dst_alpha", D3DBLEND_INVDESTALPHA},
        {"gl_one_minus_src_color", D3DBLEND_INVSRCCOLOR},
    };
    for (const auto& f : Factors)
    {
        if (_stricmp(name, f.name) == 0)
            return f.factor;
    }
    return D3DBLEND_ONE;
}

namespace
{
// The part of a line the reader takes: up to a "//" comment, without the blanks around it.
// False for a line that held only a comment.
bool ShaderLineRange(const char* text, unsigned size, unsigned& begin, unsigned& end)
{
    // Only the first "//" counts. The scan relies on the zero byte CutLines writes at the line's
    // end.
    const char* comment = strstr(text, "//");
    end = comment ? static_cast<unsigned>(comment - text) : size;
    begin = 0;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    // False only when a comment has nothing before it. A line of blanks alone returns true with
    // begin equal to end, which is why CutLines also tests that.
    return !comment || begin != end;
}
}

// FindTexture gets a copy of the name and yields the path and an alpha flag for
// LoadBudgetedTexture. The result is null when there is no device or no texture is found.
CTexture* CQuake3Bsp::LoadStageTexture(const CString& name)
{
    CString textureName = name;
    CString path;
    bool alpha = false;
    if (!m_Device || !FindTexture(textureName, path, alpha))
        return nullptr;
    return LoadBudgetedTexture(path, alpha);
}

// A names-only read keeps the file, so later full reads can jump to a shader's line.
bool CQuake3Bsp::LoadShaderFileInfo(const char* file)
{
    return LoadShaderFile(file, true, nullptr);
}

// Takes no action and reports success for any file and shader name.
bool CQuake3Bsp::LoadShader(const char* file, const char* shaderName)
{
    return true;
}

// One script file's lines as the reader takes them, read once per load: the file's bytes in
// one block, each kept line cut to its range in place and ended by a zero byte.
struct CQuake3Bsp::SScriptFile
{
    // The name the file was opened with; later reads match kept files against it with strcmp.
    CString File;
    // The file's bytes followed by one zero byte. CutLines overwrites line ends and range ends
    // with zeros.
    std::vector<char> Text;
    // Where each kept line starts in Text.
    std::vector<unsigned> Lines;
    // The line of each shader name at depth 0, by the name in lower case; the first wins.
    std::unordered_map<std::string, size_t> Names;

    // Each kept line is zero-terminated in place, so the pointer needs no length.
    const char* Line(size_t n) const { return Text.data() + Lines[n]; }
    // Splits Text into lines as CFile::ReadString does (a line ends at CR LF, LF, CR or a zero
    // byte) and keeps the range of those that hold more than a comment and blanks.
    void CutLines();
};

void CQuake3Bsp::SScriptFile::CutLines()
{
    char* text = Text.data();
    // The size leaves out the final zero byte, so Text must hold at least that byte;
    // LoadShaderFile always adds it.
    const unsigned size = static_cast<unsigned>(Text.size() - 1);
    // One entry for each line end at most, so the list is allocated once.
    size_t ends = 1;
    // A CR LF pair counts as two ends, so the reserve may be larger than needed but is never too
    // small.
    for (unsigned i = 0; i < size; ++i)
        ends += text[i] == '\n' || text[i] == '\r' || text[i] == 0;
    Lines.reserve(ends);
    unsigned start = 0;
    while (start < size)
    {
        unsigned stop = start;
        while (stop < size && text[stop] != '\r' && text[stop] != '\n' && text[stop] != 0)
            ++stop;
        unsigned next = stop + 1;
        // A CR directly followed by LF ends one line, not two.
        if (stop < size && text[stop] == '\r' && next < size && text[next] == '\n')
            ++next;
        // At the last line, stop equals size, and this rewrites the trailing zero byte.
        text[stop] = 0;
        unsigned begin;
        unsigned end;
        // Empty lines and comments do nothing in the reader; they are not kept.
        if (ShaderLineRange(text + start, stop - start, begin, end) && begin != end)
        {
            // For "\tcull none // x", begin is 1 and end is 10, so the kept line reads "cull
            // none".
            text[start + end] = 0;
            Lines.push_back(start + begin);
        }
        start = next;
    }
}

void CQuake3Bsp::ClearScriptFiles()
{
    // Deletes every kept file, which also drops their Names indexes.
    for (SScriptFile* script : m_ScriptFiles)
        delete script;
    m_ScriptFiles.clear();
}

// Keys are lower case, so lookups ignore case, as the _stricmp name match in ParseShaderLines
// does.
std::string CQuake3Bsp::ShaderNameKey(const char* name)
{
    CString key(name);
    key.MakeLower();
    return std::string(key, key.Size());
}

bool CQuake3Bsp::LoadShaderFile(const char* fileName, bool informationOnly, const char* shaderName)
{
    if (!fileName)
        return false;
    // A shader of a file read for its names starts at its name line, where the depth is 0.
    if (!informationOnly)
    {
        // A full read reuses a kept file. If the shader name is not in its index, it still returns
        // true and builds no shader.
        for (const SScriptFile* script : m_ScriptFiles)
        {
            if (strcmp(script->File, fileName) != 0)
                continue;
            if (shaderName)
            {
                auto found = script->Names.find(ShaderNameKey(shaderName));
                // Parsing starts at the name's own line, where depth 0 is correct.
                if (found != script->Names.end())
                    ParseShaderLines(*script, found->second, fileName, false, shaderName);
            }
            return true;
        }
    }
    CFile file;
    // Open gives a nonzero result on failure.
    if (file.Open(fileName, true) != 0)
        return false;
    SScriptFile* script = new SScriptFile;
    script->File = fileName;
    // The bytes read, then a zero byte that ends the last line.
    script->Text.resize(static_cast<size_t>(file.GetSize()) + 1);
    unsigned read = file.Read(script->Text.data(), file.GetSize());
    file.Close();
    // The buffer shrinks to the bytes actually read, and the zero byte follows them.
    script->Text.resize(static_cast<size_t>(read) + 1);
    script->Text[read] = 0;
    script->CutLines();
    // The script is passed as the names target, so a names-only read fills its Names index.
    ParseShaderLines(*script, 0, fileName, informationOnly, shaderName, script);
    if (!informationOnly)
    {
        // A full read of a file that was not kept does not keep it.
        delete script;
        return true;
    }
    // Rereading a file for its names replaces the old copy, so each file name appears once in the
    // list.
    for (SScriptFile*& kept : m_ScriptFiles)
    {
        if (strcmp(kept->File, fileName) == 0)
        {
            delete kept;
            kept = script;
            return true;
        }
    }
    m_ScriptFiles.push_back(script);
    return true;
}

void CQuake3Bsp::ParseShaderLines(const SScriptFile& script, size_t first, const char* fileName,
                                  bool informationOnly, const char* shaderName, SScriptFile* names)
{
    // 0 between shaders, 1 inside a shader's braces, 2 inside a stage's braces.
    int depth = 0;
    CQuake3Shader* shader = nullptr;
    CQuake3ShaderStage* stage = nullptr;
    CString token;
    for (size_t n = first; n < script.Lines.size(); ++n)
    {
        const char* line = script.Line(n);
        if (ShaderLineOpensBlock(line))
        {
            // Stages past the most a shader has are read and left out.
            if (!informationOnly && depth == 1 && shader && shader->m_Stages.size() < CQuake3Shader::MaxStages)
            {
                stage = new CQuake3ShaderStage();
                shader->m_Stages.push_back(stage);
            }
            ++depth;
            continue;
        }
        if (ShaderLineClosesBlock(line))
        {
            // A full read stops at the named shader's closing brace, so shaders later in the file
            // are never read.
            if (!informationOnly && depth == 1 && shader)
                return;
            // Leaving a stage clears the pointer, so stray depth-2 lines cannot alter it.
            if (depth == 2)
                stage = nullptr;
            --depth;
            continue;
        }
        // Kept lines are never empty; one of a single byte does nothing.
        if (line[1] == 0)
            continue;
        // At depth 0 the whole kept line is the shader's name.
        if (depth == 0)
        {
            if (informationOnly)
            {
                SShaderInfo* info = new SShaderInfo;
                info->File = fileName;
                info->Name = line;
                m_ShaderInfo.push_back(info);
                if (names)
                    names->Names.emplace(ShaderNameKey(line), n);
            }
            else if (shaderName && _stricmp(line, shaderName) == 0)
            {
                shader = new CQuake3Shader();
                shader->m_Name = line;
                m_ShaderList.push_back(shader);
            }
        }
        else if (depth == 1 && !informationOnly && shader)
        {
            // Token 1 is the keyword's first argument.
            GetShaderToken(line, 1, token);
            switch (FindShaderKeyword(line, GeneralKeywords))
            {
            case GeneralSurfaceParm:
                // surfaceparm <word>
                for (const auto& parm : SurfaceParms)
                {
                    if (Is(token, parm.word))
                    {
                        shader->m_SurfaceFlags |= parm.bit;
                        break;
                    }
                }
                break;
            // The cull mode is stored on the shader; an unknown argument leaves it unchanged.
            case GeneralCull:
                // cull none | disable | front | back
                if (Is(token, "none") || Is(token, "disable"))
                    shader->m_RenderState.Set(D3DRS_CULLMODE, D3DCULL_NONE);
                else if (Is(token, "front"))
                    shader->m_RenderState.Set(D3DRS_CULLMODE, D3DCULL_CCW);
                else if (Is(token, "back"))
                    shader->m_RenderState.Set(D3DRS_CULLMODE, D3DCULL_CW);
                break;
            // Sky and sun shaders are flagged as not drawn.
            case GeneralSkyParms:
            case GeneralSun:
                shader->m_SurfaceFlags |= CQuake3Shader::SurfaceNoDraw;
                break;
            default:
                break;
            }
        }
        else if (depth == 2 && stage)
        {
            GetShaderToken(line, 1, token);
            int keyword = FindShaderKeyword(line, StageKeywords);
            switch (keyword)
            {
            // Clamps both texture axes, then loads the texture as map does.
            case StageClampMap:
                // clampmap <texture>
                stage->m_TextureState.Set(D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
                stage->m_TextureState.Set(D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
                // fall through
            case StageMap:
                // map <texture> | $lightmap
                if (!Is(token, "$lightmap"))
                {
                    CTexture* texture = LoadStageTexture(token);
                    if (texture)
                    {
                        // An earlier texture is released only when the new one loads; a failed
                        // load keeps the old one.
                        if (stage->m_Texture)
                            stage->m_Texture->Release();
                        stage->m_Texture = texture;
                    }
                }
                break;
            case StageBlendFunc:
            {
                // blendFunc add | filter | blend | <source> <destination>
                // The shader keeps its culling: blended faces seen from behind are drawn only
                // where the script says "cull none", as level tools expect.
                stage->m_RenderState.Set(D3DRS_ALPHABLENDENABLE, TRUE);
                stage->m_RenderState.Set(D3DRS_ZWRITEENABLE, FALSE);
                // Only a blended first stage moves the shader to BlendSort.
                if (!shader->m_Stages.empty() && shader->m_Stages.front() == stage)
                    shader->m_Sort = CQuake3Shader::BlendSort;
                D3DBLEND source;
                D3DBLEND destination;
                // Shortcuts: add is ONE and ONE, filter is ZERO and SRCCOLOR, blend is SRCALPHA
                // and INVSRCALPHA. "blendFunc GL_DST_COLOR GL_ZERO" gives DESTCOLOR and ZERO,
                // which UnitOperation treats as MODULATE.
                if (Is(token, "add"))
                    source = destination = D3DBLEND_ONE;
                else if (Is(token, "filter"))
                    source = D3DBLEND_ZERO, destination = D3DBLEND_SRCCOLOR;
                else if (Is(token, "blend"))
                    source = D3DBLEND_SRCALPHA, destination = D3DBLEND_INVSRCALPHA;
                else
                {
                    CString second;
                    GetShaderToken(line, 2, second);
                    source = GetBlendFactor(token);
                    destination = GetBlendFactor(second);
                }
                stage->m_RenderState.Set(D3DRS_SRCBLEND, source);
                stage->m_RenderState.Set(D3DRS_DESTBLEND, destination);
                break;
            }
            case StageAlphaFunc:
                // alphaFunc GT0 | LT128 | GE128
                stage->m_RenderState.Set(D3DRS_ALPHATESTENABLE, TRUE);
                // An unlisted argument still enables the alpha test but sets no function or
                // reference.
                if (Is(token, "GT0"))
                {
                    stage->m_RenderState.Set(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
                    stage->m_RenderState.Set(D3DRS_ALPHAREF, 0);
                }
                else if (Is(token, "LT128"))
                {
                    stage->m_RenderState.Set(D3DRS_ALPHAFUNC, D3DCMP_LESS);
                    stage->m_RenderState.Set(D3DRS_ALPHAREF, 128);
                }
                else if (Is(token, "GE128"))
                {
                    stage->m_RenderState.Set(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
                    stage->m_RenderState.Set(D3DRS_ALPHAREF, 128);
                }
                break;
            case StageTcGen:
                // tcgen environment | base | lightmap
                if (Is(token, "environment"))
                {
                    // Environment mapping needs unit normals. DrawMerged turns normalising on when
                    // any merged stage sets this.
                    stage->m_TexCoordSource = CQuake3ShaderStage::TexCoordEnvironment;
                    stage->m_RenderState.Set(D3DRS_NORMALIZENORMALS, TRUE);
                }
                else if (Is(token, "base"))
                    stage->m_TexCoordSource = CQuake3ShaderStage::TexCoordBase;
                else if (Is(token, "lightmap"))
                    stage->m_TexCoordSource = CQuake3ShaderStage::TexCoordLightmap;
                break;
            case StageTcMod:
            {
                // tcmod rotate <deg/s> | scale <s> <t> | scroll <s> <t> |
                //       stretch <func> <base> <amp> <phase> <freq> | turb <base> <amp> <phase> <freq>
                // Modifiers past the most a stage has are read and left out.
                if (stage->m_TexMods.size() >= CQuake3ShaderStage::MaxTexMods)
                    break;
                CQuake3TexMod* mod = new CQuake3TexMod();
                if (Is(token, "rotate"))
                {
                    mod->m_Type = CQuake3TexMod::TexModRotate;
                    mod->m_RotateSpeed = TokenAsFloat(line, 2);
                }
                else if (Is(token, "scale"))
                {
                    mod->m_Type = CQuake3TexMod::TexModScale;
                    mod->m_ScaleS = TokenAsFloat(line, 2);
                    mod->m_ScaleT = TokenAsFloat(line, 3);
                }
                else if (Is(token, "scroll"))
                {
                    mod->m_Type = CQuake3TexMod::TexModScroll;
                    mod->m_ScrollS = TokenAsFloat(line, 2);
                    mod->m_ScrollT = TokenAsFloat(line, 3);
                }
                else if (Is(token, "stretch"))
                {
                    CString function;
                    GetShaderToken(line, 2, function);
                    int type = WaveType(function);
                    // stretch's type is the wave's number plus 3, so sin (1) gives 4. An unknown
                    // function gives 0.
                    mod->m_Type = type ? type + 3 : 0;
                    mod->m_WaveBase = TokenAtof(line, 3);
                    mod->m_WaveAmplitude = TokenAtof(line, 4);
                    mod->m_WavePhase = TokenAtof(line, 5);
                    mod->m_WaveFrequency = TokenAtof(line, 6);
                }
                else if (Is(token, "turb"))
                {
                    mod->m_Type = CQuake3TexMod::TexModTurb;
                    mod->m_WaveBase = TokenAtof(line, 2);
                    mod->m_WaveAmplitude = TokenAtof(line, 3);
                    mod->m_WavePhase = TokenAtof(line, 4);
                    mod->m_WaveFrequency = TokenAtof(line, 5);
                }
                else
                {
                    // An unknown modifier is freed and not added.
                    delete mod;
                    mod = nullptr;
                }
                if (mod)
                    stage->m_TexMods.push_back(mod);
                break;
            }
            case StageDepthFunc:
                // depthfunc lequal | equal
                if (Is(token, "lequal"))
                    stage->m_RenderState.Set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
                else if (Is(token, "equal"))
                    stage->m_RenderState.Set(D3DRS_ZFUNC, D3DCMP_EQUAL);
                break;
            case StageDepthWrite:
                // Only turns depth writing on; the blendFunc case is the only place that turns it
                // off.
                stage->m_RenderState.Set(D3DRS_ZWRITEENABLE, TRUE);
                break;
            case StageRgbGen:
                // rgbgen wave <func> <base> <amp> <phase> <freq> | vertex | identity
                if (Is(token, "wave"))
                {
                    CString function;
                    GetShaderToken(line, 2, function);
                    // A second rgbgen wave replaces the first.
                    delete stage->m_Wave;
                    stage->m_Wave = new CQuake3Wave();
                    stage->m_Wave->m_Type = WaveType(function);
                    stage->m_Wave->m_Base = TokenAtof(line, 3);
                    stage->m_Wave->m_Amplitude = TokenAtof(line, 4);
                    stage->m_Wave->m_Phase = TokenAtof(line, 5);
                    stage->m_Wave->m_Frequency = TokenAtof(line, 6);
                    // The stage's texture unit multiplies the texture by the texture factor.
                    stage->m_TextureState.Set(D3DTSS_COLORARG2, D3DTA_TFACTOR);
                    stage->m_TextureState.Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
                }
                break;
            case StageAnimMap:
            {
                // animmap <frequency> <texture> ...
                stage->m_Frequency = TokenAtof(line, 1);
                stage->m_Animated = true;
                CString frame;
                for (int n = 2; stage->m_FrameCount < CQuake3ShaderStage::MaxFrames; ++n)
                {
                    GetShaderToken(line, n, frame);
                    // GetShaderToken leaves the token cleared once the line runs out of tokens.
                    if (frame.IsNull())
                        break;
                    CTexture* texture = LoadStageTexture(frame);
                    CTexture*& slot = stage->m_Frames[stage->m_FrameCount];
                    // A frame that fails to load keeps its slot's earlier texture, but the count
                    // still advances, so each frame's index matches its place in the script.
                    if (texture)
                    {
                        if (slot)
                            slot->Release();
                        slot = texture;
                    }
                    ++stage->m_FrameCount;
                }
                break;
            }
            default:
                break;
            }
        }
    }
}
}
}
