// The timeline script reader on an arbitrary document: a runtime with the test plug-in module
// (two effects and two resource importers) in a fixture folder reads its settings, resources
// and layers, evaluates the layers at a few times and writes the script back.
#include "CEffectRender.h"
#include "CLayer.h"
#include "CXmlDocument.h"
#include "EffectTestSupport.h"
#include "FuzzSupport.h"
#include "TestSupport.h"

#include <dlfcn.h>
#include <stdlib.h>

using namespace Quendral::Kernal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = [] {
        std::string folder = TestSupport::TempDir();
        if (!EffectTest::CopyModule("Plugin_full.fx", folder, "test.fx"))
            abort();
        // The module stays mapped when the runtime lets go of it: libFuzzer keeps reading the
        // coverage counters of every module it has seen.
        if (!dlopen((folder + "/test.fx").c_str(), RTLD_NOW | RTLD_NODELETE))
            abort();
        return folder;
    }();
    CXmlDocument* document = EffectTest::ParseScript(std::string(reinterpret_cast<const char*>(data), size));
    if (!document)
        return 0;
    CEffectRender* render = new CEffectRender;
    render->SetBaseDir(dir.c_str());
    render->LoadPlugins();
    render->LoadSettings(document);
    render->LoadResources(document);
    render->LoadLayers(document);
    document->Release();
    for (float time : {0.0f, 1.5f, 4.75f, 1e6f})
        for (unsigned i = 0; i < render->GetLayerCount(); ++i)
            render->GetLayer(i)->Eval(time, 0.02f);
    render->Save((dir + "/saved.xml").c_str());
    render->Shutdown();
    render->Release();
    return 0;
}

namespace FuzzSupport
{
void WriteSeeds(const std::string&)
{
}
}
