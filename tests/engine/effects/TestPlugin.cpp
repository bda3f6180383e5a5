// Effect plug-in modules for the loader and script tests, built in variants:
// TEST_PLUGIN_FULL   effects BLUR, (null), Glow and importers FileImport, NullImport;
// TEST_PLUGIN_SECOND one effect "blur" of its own, named "second";
// TEST_PLUGIN_BROKEN only GetEffectCount and CreateResourceImport, so no complete pair.
#include "CEffect.h"
#include "CEffectRender.h"
#include "CEffectResource.h"
#include "CEffectResourceImport.h"
#include "CProperty.h"

#include <string.h>

using namespace Quendral::Kernal;

// C linkage keeps the exported names unmangled, so the loader can find them by plain name.
#define PLUGIN_EXPORT extern "C" QUENDRAL_API

namespace
{
// Every test effect carries a three-channel float colour, an int count and a string label, each
// with a default value.
class TestEffect : public CEffect
{
public:
    TestEffect(CEffectRender* render, const char* uid, const char* name) : CEffect(render), m_Uid(uid), m_Name(name)
    {
        AddProperty("color", 3, "r,g,b", "1,0.5,0.25", CProperty::PropertyTypeFloat);
        AddProperty("count", 1, "count", "3", CProperty::PropertyTypeInt);
        AddProperty("label", 1, "label", "none", CProperty::PropertyTypeString);
    }
    const char* GetUID() override { return m_Uid; }
    const char* GetName() override { return m_Name; }
    const char* GetDescription() override { return "test effect"; }
    // A new instance shares the prototype's render, UID and name, but its properties start again
    // from the defaults.
    CEffect* CreateInstance() override { return new TestEffect(GetRender(), m_Uid, m_Name); }

private:
    const char* m_Uid;
    const char* m_Name;
};

class TestResource : public CEffectResource
{
public:
    explicit TestResource(CEffectResourceImport* importer) : CEffectResource(importer) {}
    void* GetData() override { return nullptr; }
    unsigned GetSize() override { return 0; }
};

// FileImport has a file name and yields nothing for the name "missing"; NullImport has no
// properties.
class TestImport : public CEffectResourceImport
{
public:
    // Only the FileImport variant gets a filename property, so code must check the variant before
    // asking for it.
    TestImport(CEffectRender* render, bool withFile) : CEffectResourceImport(render), m_WithFile(withFile)
    {
        if (m_WithFile)
            AddProperty("filename", 1, "filename", "", CProperty::PropertyTypeFile);
    }
    CEffectResourceImport* CreateInstance() override { return new TestImport(GetRender(), m_WithFile); }
    const char* GetUID() override { return m_WithFile ? "FileImport" : "NullImport"; }
    const char* GetName() override { return GetUID(); }
    const char* GetDescription() override { return "test importer"; }
    CEffectResource* Import() override
    {
        // The variant check comes first because NullImport has no filename property to read.
        if (m_WithFile && strcmp(Property("filename")->AsString(0), "missing") == 0)
            return nullptr;
        // The new resource is given this importer, from which it takes its properties.
        return new TestResource(this);
    }

private:
    bool m_WithFile;
};
}

#if defined(TEST_PLUGIN_FULL)
PLUGIN_EXPORT unsigned GetEffectCount()
{
    // Index 1 of the three yields null, which the loader skips, leaving two effects in creation
    // order.
    return 3;
}

PLUGIN_EXPORT CEffect* CreateEffect(unsigned index, CEffectRender* render)
{
    if (index == 0)
        return new TestEffect(render, "BLUR", "first");
    if (index == 2)
        return new TestEffect(render, "Glow", "glow");
    return nullptr;
}

PLUGIN_EXPORT unsigned GetResourceImportCount()
{
    return 2;
}

PLUGIN_EXPORT CEffectResourceImport* CreateResourceImport(unsigned index, CEffectRender* render)
{
    // Index 0 gives FileImport and any other index gives NullImport.
    return new TestImport(render, index == 0);
}
#elif defined(TEST_PLUGIN_SECOND)
PLUGIN_EXPORT unsigned GetEffectCount()
{
    return 1;
}

PLUGIN_EXPORT CEffect* CreateEffect(unsigned, CEffectRender* render)
{
    // The index is ignored, since the module reports a single effect.
    return new TestEffect(render, "blur", "second");
}
#elif defined(TEST_PLUGIN_BROKEN)
PLUGIN_EXPORT unsigned GetEffectCount()
{
    // No CreateEffect goes with this count, and no count goes with CreateResourceImport below.
    return 1;
}

PLUGIN_EXPORT CEffectResourceImport* CreateResourceImport(unsigned, CEffectRender* render)
{
    return new TestImport(render, true);
}
#endif
