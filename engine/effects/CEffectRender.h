#ifndef QUENDRAL_CEFFECTRENDER_H
#define QUENDRAL_CEFFECTRENDER_H

#include "CPropertyContainer.h"
#include "CRenderDevice.h"
#include "CString.h"
#include "CTimer.h"
#include "QuendralExport.h"

#include <windows.h>

#include <vector>

struct ID3DXFont;

namespace Quendral
{
namespace Kernal
{
class CColor;
class CEffect;
class CEffectResource;
class CEffectResourceImport;
class CEnvelope;
class CLayer;
class CPluginFactory;
class CProperty;
class CSound;
class CSoundDevice;
class CXmlDocument;
class CXmlNode;

class CEffectRender;

// The plain exports of the optional start-up module named by the "startupfx" setting; each
// may be missing. Init runs once the device is open (nonzero makes Open fail), progress
// after each Resource element of the script, exit first in Shutdown.
typedef long (*EffectRenderInitProc)(CEffectRender* render);
typedef void (*EffectRenderExitProc)();
typedef void (*EffectRenderProgressProc)(unsigned total, unsigned index);

// Plays a timeline script for a host program: loads the effect plug-ins of its base
// directory, reads the script's settings, opens the device, reads resources and layers, and
// evaluates and renders the layers frame by frame. The host clears, begins, ends and
// presents the scene itself. Effects, prototypes and importers hold references on the
// runtime, so the host calls Shutdown before it lets go.
class QUENDRAL_API CEffectRender : public CRenderDevice, public CPropertyContainer
{
public:
    CEffectRender();
    // Shutdown; the device closes with the base.
    ~CEffectRender() override;

    // Asked by Open when "setupdlg" is 1; nonzero cancels Open. The base answers 0.
    virtual long SetupDlg();

    // Plug-ins, settings, device (own window when window is null), start-up module,
    // resources, layers, then InitObjects. A null script opens with the defaults and an
    // empty timeline. 1 when set-up is cancelled, the device does not open, the init hook
    // fails or a layer does not initialise; what was read stays until Shutdown.
    long Open(CXmlDocument* script, HWND window);
    // Exit hook, sound, font, layers, resources, factories, start-up module. The device
    // stays open.
    void Shutdown();

    // Makes the base directory current (it stays so) and loads every *.fx module there.
    void LoadPlugins();
    // The script readers; a null document reads nothing. Always 0.
    long LoadSettings(CXmlDocument* script);
    long LoadResources(CXmlDocument* script);
    long LoadLayers(CXmlDocument* script);
    // Console font, sound, then Initialize of each layer; 1 at the first layer that fails.
    long InitObjects();

    void StartTimer();
    // Pumps messages, advances the clock unless paused, evaluates every layer.
    void Update();
    // Renders every layer, then the console line when a console font is set.
    void Render();
    // Formatted console text at a fraction of the display size; nothing without a font.
    void Print(float x, float y, CColor* color, const char* format, ...) __attribute__((format(printf, 5, 6)));

    float GetTime() const { return m_Time; }
    float GetDelta() const { return m_Delta; }
    bool IsPaused() const { return m_Paused; }
    // Negative times become 0; the timer is not touched.
    void SetTime(float time);
    void TogglePause();

    const char* GetBaseDir() const { return m_BaseDir; }
    // Before Open.
    void SetBaseDir(const char* directory) { m_BaseDir = directory; }

    // No references added.
    ID3DXFont* GetFont() const { return m_Font; }
    CSoundDevice* GetSoundDevice() const { return m_SoundDevice; }
    CSound* GetSound() const { return m_Sound; }

    // Lists of counted objects: Get does no bounds test and adds no reference, Add ignores
    // null and takes a reference, Remove releases.
    unsigned GetLayerCount() const;
    CLayer* GetLayer(unsigned index) const;
    void AddLayer(CLayer* layer);
    void RemoveLayer(unsigned index);
    unsigned GetResourceCount() const;
    CEffectResource* GetResource(unsigned index) const;
    void AddResource(CEffectResource* resource);
    void RemoveResource(unsigned index);
    unsigned GetPluginFactoryCount() const;
    CPluginFactory* GetPluginFactory(unsigned index) const;
    void AddPluginFactory(CPluginFactory* factory);
    void RemovePluginFactory(unsigned index);

    // The first resource with that id, or null.
    CEffectResource* FindResourceA(unsigned id) const;
    // The smallest id from 1 up that no resource carries.
    unsigned GetFreeResourceId() const;
    // The first prototype, in load and creation order, whose identifier matches ignoring
    // case; no reference added.
    CEffect* FindEffectImporter(const char* uid) const;
    CEffectResourceImport* FindResourceImporter(const char* uid) const;

    // Element readers of the script.
    void XmlSettings(CXmlNode* settings);
    void XmlResource(CXmlNode* resource);
    // A new layer or effect with one reference for the caller; null when the effect's kind
    // is not offered.
    CLayer* XmlLayer(CXmlNode* layer);
    CEffect* XmlEffect(CXmlNode* effect);
    void XmlProperty(CXmlNode* property, CPropertyContainer* container);
    // A new envelope with one reference for the caller.
    CEnvelope* XmlKeyframe(CXmlNode* keyframe);
    void XmlKey(CXmlNode* key, CEnvelope* envelope);
    void XmlExpression(CXmlNode* expression, CProperty* property);

    // Writes the whole script; 1 when the file cannot be created or a line is not written.
    long Save(const char* fileName);

private:
    CEffectRender(const CEffectRender&);
    CEffectRender& operator=(const CEffectRender&);

    void LoadPlugin(const char* fileName);
    void LoadStartupModule();
    // From the "consolefont" face name; none when it is empty or cannot be made.
    void MakeConsoleFont();
    void ReleaseFont();

    std::vector<CLayer*> m_Layers;
    std::vector<CEffectResource*> m_Resources;
    std::vector<CPluginFactory*> m_PluginFactories;
    float m_Time;
    float m_Delta;
    bool m_Paused;
    CTimer m_Timer;
    CString m_BaseDir;
    ID3DXFont* m_Font;
    CSoundDevice* m_SoundDevice;
    CSound* m_Sound;
    EffectRenderInitProc m_InitProc;
    EffectRenderExitProc m_ExitProc;
    EffectRenderProgressProc m_ProgressProc;
    HINSTANCE m_StartupModule;
};
}
}

#endif
