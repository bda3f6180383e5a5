// An effect plug-in built against the installed libraries alone: one effect kind, "Pulse",
// that clears a band at the top of the frame in its colour and counts the frames it drew.
#include <CEffect.h>
#include <CEffectRender.h>
#include <CProperty.h>
#include <d3d8.h>

using namespace Quendral::Kernal;

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
class CPulseEffect : public CEffect
{
public:
    explicit CPulseEffect(CEffectRender* render) : CEffect(render)
    {
        AddProperty("color", 3, "r,g,b", "1,1,1", CProperty::PropertyTypeFloat);
        AddProperty("level", 1, "level", "0", CProperty::PropertyTypeFloat);
        AddProperty("frames", 1, "frames", "0", CProperty::PropertyTypeInt);
    }
    const char* GetUID() override { return "Pulse"; }
    const char* GetName() override { return "Pulse"; }
    const char* GetDescription() override { return "a band in one colour"; }
    CEffect* CreateInstance() override { return new CPulseEffect(GetRender()); }

    void BeginFrame(float time, float delta) override
    {
        CEffect::BeginFrame(time, delta);
        CProperty* color = Property("color");
        D3DRECT band = {0, 0, 320, 16};
        GetRender()->GetDirect3DDevice()->Clear(1, &band, D3DCLEAR_TARGET,
            D3DCOLOR_COLORVALUE(color->AsFloat(0), color->AsFloat(1), color->AsFloat(2), 1.0f), 1.0f, 0);
        CProperty* frames = Property("frames");
        frames->Set(0, frames->AsInt(0) + 1);
    }
};
}

PLUGIN_EXPORT unsigned GetEffectCount()
{
    return 1;
}

PLUGIN_EXPORT CEffect* CreateEffect(unsigned, CEffectRender* render)
{
    return new CPulseEffect(render);
}
