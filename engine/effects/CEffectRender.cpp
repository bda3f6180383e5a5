/*
 * Runs the runtime from start to shutdown. The constructor declares the script settings as
 * properties. Open loads the *.fx plug-ins and the settings, opens the device from those settings,
 * runs the start-up module's init hook, reads resources and layers, then calls InitObjects. Each
 * frame the host calls Update, which advances the shared time unless paused and evaluates the
 * layers, and then Render. Layers, resources and plug-in factories sit in counted lists; Shutdown
 * releases them and unloads the start-up module, and the destructor calls it. The Find functions
 * match script identifiers against the prototypes each factory holds.
 */
#include "CEffectRender.h"

#include "CColor.h"
#include "CEffect.h"
#include "CEffectResource.h"
#include "CEffectResourceImport.h"
#include "CLayer.h"
#include "CPluginFactory.h"
#include "CProperty.h"
#include "CRenderMode.h"
#include "CSound.h"
#include "CSoundDevice.h"

#include <string.h>

namespace Quendral
{
namespace Kernal
{
namespace
{
// The settings, created in this order: name, channel name, default, type word.
struct SSetting
{
    const char* name;
    const char* channel;
    const char* value;
    // Passed unchanged to AddProperty as the property's type.
    unsigned type;
};

// Save writes Settings by property index, so this order is also the order of the saved Settings
// element.
const SSetting Settings[] = {
    {"title", "title", "Untitled", 8},
    {"adapterIndex", "adapterIndex", "0", 3},
    {"width", "width", "640", 3},
    {"height", "height", "480", 3},
    {"setupdlg", "setupdlg", "0", 3},
    {"consolefont", "font", "", 8},
    {"sound", "sound", "1", 128},
    {"soundfile", "soundfile", "", 64},
    {"minRenderTargetBits", "minRenderTargetBits", "32", 3},
    {"minZBufferBits", "minZBufferBits", "24", 3},
    {"minStencilBufferBits", "minStencilBufferBits", "8", 3},
    {"fullscreen", "fullscreen", "0", 3},
    {"verticalSync", "verticalSync", "0", 3},
    {"startupfx", "startupfx", "", 8},
};

// A module name without a directory, taken from the current directory rather than from
// wherever the module search would find one of that name.
CString ModulePath(const char* name)
{
    // Names with either separator are used as given; e.g. "blur.fx" becomes "./blur.fx", while
    // "lib/blur.fx" is unchanged.
    if (strchr(name, '/') || strchr(name, '\\'))
        return CString(name);
    return CString("./") + CString(name);
}

template <typename T> T Export(HINSTANCE module, const char* name)
{
    // Null when the module lacks the export; every caller tests the pointer before calling it.
    return reinterpret_cast<T>(GetProcAddress(module, name));
}

template <typename T> void ReleaseAll(std::vector<T*>& list)
{
    // Emptied first, so a destructor that reaches back finds no released object.
    std::vector<T*> released;
    // The swap leaves the member list empty before the first Release runs.
    released.swap(list);
    for (T* object : released)
        object->Release();
}
}

CEffectRender::CEffectRender()
    : m_Time(0.0f), m_Delta(0.0f), m_Paused(false), m_Font(nullptr), m_SoundDevice(nullptr), m_Sound(nullptr),
      m_InitProc(nullptr), m_ExitProc(nullptr), m_ProgressProc(nullptr), m_StartupModule(nullptr)
{
    // Declaring every setting here means the Property lookups in Open and InitObjects find them
    // even when the script has no Settings element.
    for (const SSetting& setting : Settings)
        AddProperty(setting.name, 1, setting.channel, setting.value, setting.type);
    // Names the two values of "sound"; InitObjects opens sound only when it reads 1.
    AddEnums("sound", "disabled:0,enabled:1");
}

CEffectRender::~CEffectRender()
{
    Shutdown();
}

long CEffectRender::SetupDlg()
{
    // Answering 0 lets Open go on; a derived class can show a dialog and return nonzero to cancel.
    return 0;
}

long CEffectRender::Open(CXmlDocument* script, HWND window)
{
    // Plug-ins must be loaded before resources and layers are read, because those readers look up
    // importers in the factories.
    LoadPlugins();
    LoadSettings(script);

    CRenderMode mode;
    // A script value overrides the constructor's defaults; without one, width is 640 and height
    // 480.
    mode.width = static_cast<uint32_t>(Property("width")->AsInt(0));
    mode.height = static_cast<uint32_t>(Property("height")->AsInt(0));
    mode.minRenderTargetBits = static_cast<uint32_t>(Property("minRenderTargetBits")->AsInt(0));
    mode.minZBufferBits = static_cast<uint32_t>(Property("minZBufferBits")->AsInt(0));
    mode.minStencilBufferBits = static_cast<uint32_t>(Property("minStencilBufferBits")->AsInt(0));
    mode.adapterIndex = static_cast<uint32_t>(Property("adapterIndex")->AsInt(0));
    mode.fullscreen = Property("fullscreen")->AsInt(0) != 0;
    mode.verticalSync = Property("verticalSync")->AsInt(0) != 0;

    // SetupDlg is asked only when "setupdlg" is 1, thanks to the short-circuit.
    if (Property("setupdlg")->AsInt(0) == 1 && SetupDlg() != 0)
        return 1;
    if (CRenderDevice::Open(&mode, Property("title")->AsString(0), window) != 0)
        return 1;

    // Loaded after the device opens, so the init hook runs with the device ready; a failing hook
    // stops Open before any resource is read.
    LoadStartupModule();
    if (m_InitProc && m_InitProc(this) != 0)
        return 1;

    // The progress hook used while reading resources is set by LoadStartupModule, so this call has
    // to come after it.
    LoadResources(script);
    LoadLayers(script);
    if (InitObjects() != 0)
        return 1;
    return 0;
}

void CEffectRender::LoadStartupModule()
{
    const char* name = Property("startupfx")->AsString(0);
    // With no name, the hooks and any earlier module stay as they were.
    if (!name || !*name)
        return;
    HINSTANCE module = LoadLibraryA(ModulePath(name));
    // A module that fails to load leaves the earlier module and its hooks in place.
    if (!module)
        return;
    // A module left from an earlier Open without Shutdown is replaced.
    if (m_StartupModule)
        FreeLibrary(m_StartupModule);
    m_StartupModule = module;
    // Any of the three may be null; Open, LoadResources and Shutdown each test before calling.
    m_InitProc = Export<EffectRenderInitProc>(module, "EffectRenderInit");
    m_ExitProc = Export<EffectRenderExitProc>(module, "EffectRenderExit");
    m_ProgressProc = Export<EffectRenderProgressProc>(module, "EffectRenderProgress");
}

void CEffectRender::Shutdown()
{
    // The exit hook runs first, while sound, layers and resources still exist.
    if (m_ExitProc)
        m_ExitProc();

    if (m_Sound)
    {
        m_Sound->Release();
        m_Sound = nullptr;
    }
    if (m_SoundDevice)
    {
        m_SoundDevice->Release();
        m_SoundDevice = nullptr;
    }
    ReleaseFont();

    // Layers go first, then resources, then factories, since the objects in layers and resources
    // were made from the factories' prototypes.
    ReleaseAll(m_Layers);
    ReleaseAll(m_Resources);
    ReleaseAll(m_PluginFactories);

    // Cleared before the module is freed, so no hook is left pointing into an unloaded module.
    m_InitProc = nullptr;
    m_ExitProc = nullptr;
    m_ProgressProc = nullptr;
    if (m_StartupModule)
    {
        FreeLibrary(m_StartupModule);
        m_StartupModule = nullptr;
    }
}

void CEffectRender::LoadPlugins()
{
    // The base directory stays current; ModulePath's "./" prefix and later relative file names
    // resolve against it.
    SetCurrentDirectoryA(m_BaseDir);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("*.fx", &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        // Directories whose names end in .fx are skipped.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            LoadPlugin(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void CEffectRender::LoadPlugin(const char* fileName)
{
    HINSTANCE module = LoadLibraryA(ModulePath(fileName));
    if (!module)
        return;
    GetEffectCountProc effectCount = Export<GetEffectCountProc>(module, "GetEffectCount");
    CreateEffectProc createEffect = Export<CreateEffectProc>(module, "CreateEffect");
    GetResourceImportCountProc importCount = Export<GetResourceImportCountProc>(module, "GetResourceImportCount");
    CreateResourceImportProc createImport = Export<CreateResourceImportProc>(module, "CreateResourceImport");
    // A module needs both exports of at least one pair; a module without either pair is unloaded
    // and ignored.
    bool effects = effectCount && createEffect;
    bool importers = importCount && createImport;
    if (!effects && !importers)
    {
        FreeLibrary(module);
        return;
    }

    // The module handle goes to the factory and is not freed here.
    CPluginFactory* factory = new CPluginFactory(module, fileName);
    if (effects)
        for (unsigned i = 0; i < effectCount(); ++i)
        {
            // Null results are skipped. The factory takes its own reference, so the creation
            // reference is given back right after.
            CEffect* effect = createEffect(i, this);
            if (effect)
            {
                factory->AddEffect(effect);
                effect->Release();
            }
        }
    if (importers)
        for (unsigned i = 0; i < importCount(); ++i)
        {
            CEffectResourceImport* importer = createImport(i, this);
            if (importer)
            {
                factory->AddResourceImport(importer);
                importer->Release();
            }
        }
    AddPluginFactory(factory);
    // The runtime's list now holds the factory's only reference left from this function.
    factory->Release();
}

long CEffectRender::InitObjects()
{
    // MakeConsoleFont releases any earlier font, so calling InitObjects again replaces the font
    // rather than adding one.
    MakeConsoleFont();

    // Earlier sound objects are released, so repeated calls start from nothing.
    if (m_Sound)
    {
        m_Sound->Release();
        m_Sound = nullptr;
    }
    if (m_SoundDevice)
    {
        m_SoundDevice->Release();
        m_SoundDevice = nullptr;
    }
    if (Property("sound")->AsInt(0) == 1)
    {
        m_SoundDevice = new CSoundDevice;
        const char* soundFile = Property("soundfile")->AsString(0);
        // If the device fails to open or no file is named, the device is kept but m_Sound stays
        // null, and StartTimer and SetTime then play nothing.
        if (m_SoundDevice->Open(0, 44100, 32, 0) == 0 && soundFile && *soundFile)
            m_Sound = m_SoundDevice->LoadSound(soundFile);
    }

    // Stops at the first failing layer; the layers after it are not initialised.
    for (unsigned i = 0; i < m_Layers.size(); ++i)
        if (m_Layers[i]->Initialize() != 0)
            return 1;
    return 0;
}

void CEffectRender::StartTimer()
{
    // The sound starts with the timer, so the track and m_Time begin together.
    if (m_Sound)
        m_Sound->Play();
    m_Timer.Start();
}

void CEffectRender::Update()
{
    UpdateMsg();
    m_Timer.Update();
    // While paused, m_Time holds still and m_Delta keeps its last value; layers are still
    // evaluated every frame at the frozen time.
    if (!m_Paused)
    {
        // Time is a running sum of timer deltas, not the timer's absolute time, which is why
        // SetTime can move it freely.
        m_Time += static_cast<float>(m_Timer.GetDelta());
        m_Delta = static_cast<float>(m_Timer.GetDelta());
    }
    for (unsigned i = 0; i < m_Layers.size(); ++i)
        m_Layers[i]->Eval(m_Time, m_Delta);
}

void CEffectRender::Render()
{
    for (unsigned i = 0; i < m_Layers.size(); ++i)
        m_Layers[i]->Render(m_Time, m_Delta);
    if (m_Font)
    {
        CColor white(1.0f, 1.0f, 1.0f, 1.0f);
        // The console line shows time, delta and frame rate in the top-left corner.
        Print(0.01f, 0.01f, &white, "TIME: %f, DELTA: %f, FPS: %f", m_Time, m_Delta, m_Timer.GetFPS());
    }
}

void CEffectRender::SetTime(float time)
{
    // E.g. -2.5 becomes 0, and 12.5 moves the sound to position 12500.
    m_Time = time < 0.0f ? 0.0f : time;
    if (m_Sound)
        m_Sound->SetPosition(m_Time * 1000.0f);
}

void CEffectRender::TogglePause()
{
    // Timer, sound and flag flip together, so a second call restores all three.
    m_Timer.TogglePause();
    if (m_Sound)
        m_Sound->TogglePause();
    m_Paused = !m_Paused;
}

unsigned CEffectRender::GetLayerCount() const
{
    return static_cast<unsigned>(m_Layers.size());
}

CLayer* CEffectRender::GetLayer(unsigned index) const
{
    return m_Layers[index];
}

void CEffectRender::AddLayer(CLayer* layer)
{
    if (!layer)
        return;
    layer->AddRef();
    m_Layers.push_back(layer);
}

void CEffectRender::RemoveLayer(unsigned index)
{
    CLayer* layer = m_Layers[index];
    // Erased before the release, so a release that destroys the layer leaves no entry pointing at
    // it.
    m_Layers.erase(m_Layers.begin() + index);
    layer->Release();
}

unsigned CEffectRender::GetResourceCount() const
{
    return static_cast<unsigned>(m_Resources.size());
}

CEffectResource* CEffectRender::GetResource(unsigned index) const
{
    return m_Resources[index];
}

void CEffectRender::AddResource(CEffectResource* resource)
{
    if (!resource)
        return;
    resource->AddRef();
    m_Resources.push_back(resource);
}

void CEffectRender::RemoveResource(unsigned index)
{
    CEffectResource* resource = m_Resources[index];
    m_Resources.erase(m_Resources.begin() + index);
    resource->Release();
}

unsigned CEffectRender::GetPluginFactoryCount() const
{
    return static_cast<unsigned>(m_PluginFactories.size());
}

CPluginFactory* CEffectRender::GetPluginFactory(unsigned index) const
{
    return m_PluginFactories[index];
}

void CEffectRender::AddPluginFactory(CPluginFactory* factory)
{
    if (!factory)
        return;
    factory->AddRef();
    m_PluginFactories.push_back(factory);
}

void CEffectRender::RemovePluginFactory(unsigned index)
{
    CPluginFactory* factory = m_PluginFactories[index];
    m_PluginFactories.erase(m_PluginFactories.begin() + index);
    factory->Release();
}

CEffectResource* CEffectRender::FindResourceA(unsigned id) const
{
    // Ids come straight from the script, so two resources can share one; the earlier one in the
    // list wins.
    for (CEffectResource* resource : m_Resources)
        if (resource->GetResourceId() == id)
            return resource;
    return nullptr;
}

unsigned CEffectRender::GetFreeResourceId() const
{
    // Among n resources one of the ids 1 to n + 1 is free.
    for (unsigned id = 1;; ++id)
        if (!FindResourceA(id))
            return id;
}

CEffect* CEffectRender::FindEffectImporter(const char* uid) const
{
    if (!uid)
        return nullptr;
    for (CPluginFactory* factory : m_PluginFactories)
        for (unsigned i = 0; i < factory->GetEffectCount(); ++i)
        {
            CEffect* effect = factory->GetEffect(i);
            const char* name = effect->GetUID();
            // E.g. an import of "BLUR" finds a prototype named "blur"; prototypes with a null UID
            // never match, and for a shared UID the earliest loaded factory wins.
            if (name && _stricmp(name, uid) == 0)
                return effect;
        }
    return nullptr;
}

CEffectResourceImport* CEffectRender::FindResourceImporter(const char* uid) const
{
    if (!uid)
        return nullptr;
    for (CPluginFactory* factory : m_PluginFactories)
        for (unsigned i = 0; i < factory->GetResourceImportCount(); ++i)
        {
            CEffectResourceImport* importer = factory->GetResourceImport(i);
            const char* name = importer->GetUID();
            if (name && _stricmp(name, uid) == 0)
                return importer;
        }
    return nullptr;
}
}
}
