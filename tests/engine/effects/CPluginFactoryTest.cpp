/*
 * Tests how the render loads plug-in modules from its base folder, which modules it binds or
 * skips, and how it finds effect and resource importers by UID. The PluginLoader fixture gives
 * each test an empty temporary folder and a render based there, and restores the current directory
 * that loading changes. Tests copy chosen module builds into the folder before calling LoadPlugins
 * and then inspect the factories. A last test checks a factory's prototype references on its own,
 * without loading a module.
 */
#include "CPluginFactory.h"

#include "CEffect.h"
#include "CEffectRender.h"
#include "CEffectResource.h"
#include "CEffectResourceImport.h"
#include "CProperty.h"
#include "EffectTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quendral::Kernal;

namespace
{
std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

// Runs the loader on a fresh folder holding the given modules, restoring the current
// directory afterwards.
class PluginLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = CurrentDirectory();
        dir = TestSupport::TempDir();
        render = new CEffectRender;
        render->SetBaseDir(dir.c_str());
    }
    void TearDown() override
    {
        render->Shutdown();
        // Prototypes made by the loaded modules hold render references, so a count of 1 shows
        // Shutdown released them all.
        EXPECT_EQ(render->GetRefCount(), 1u);
        render->Release();
        ASSERT_EQ(chdir(saved.c_str()), 0);
    }
    void Copy(const char* module, const char* name) { ASSERT_TRUE(EffectTest::CopyModule(module, dir, name)); }

    std::string saved;
    std::string dir;
    CEffectRender* render;
};
}

TEST_F(PluginLoader, AnEmptyFolderGivesNoFactoriesAndBecomesCurrent)
{
    render->LoadPlugins();
    EXPECT_EQ(render->GetPluginFactoryCount(), 0u);
    char real[PATH_MAX];
    // realpath resolves links in the temporary path, since getcwd reports the resolved folder.
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    EXPECT_EQ(CurrentDirectory(), real);
}

TEST_F(PluginLoader, BindsCompleteModulesAndSkipsTheRest)
{
    Copy("Plugin_full.fx", "Effects.fx");
    Copy("Plugin_second.fx", "second.FX");
    Copy("Plugin_broken.fx", "Broken.fx");
    ASSERT_TRUE(TestSupport::WriteFile(dir + "/bad.fx", "not a module", 12));
    ASSERT_EQ(mkdir((dir + "/folder.fx").c_str(), 0755), 0);
    // The folder also holds a module without a complete pair, a non-module file and a directory
    // named .fx, plus a .dll file.
    ASSERT_TRUE(TestSupport::WriteFile(dir + "/Other.dll", "", 0));

    render->LoadPlugins();
    // Only the two complete modules bind; the extension ".FX" is matched regardless of case.
    ASSERT_EQ(render->GetPluginFactoryCount(), 2u);
    CPluginFactory* full = render->GetPluginFactory(0);
    CPluginFactory* second = render->GetPluginFactory(1);
    EXPECT_STREQ(full->GetDllName(), "Effects.fx");
    EXPECT_STREQ(second->GetDllName(), "second.FX");

    // The null prototype of index 1 is skipped; creation order stays.
    ASSERT_EQ(full->GetEffectCount(), 2u);
    EXPECT_STREQ(full->GetEffect(0)->GetUID(), "BLUR");
    EXPECT_STREQ(full->GetEffect(1)->GetUID(), "Glow");
    ASSERT_EQ(full->GetResourceImportCount(), 2u);
    EXPECT_STREQ(full->GetResourceImport(1)->GetUID(), "NullImport");
    EXPECT_EQ(second->GetEffectCount(), 1u);
    EXPECT_EQ(second->GetResourceImportCount(), 0u);
    // Prototypes are created with the render that loaded them.
    EXPECT_EQ(full->GetEffect(0)->GetRender(), render);
}

TEST_F(PluginLoader, FindsKindsIgnoringCaseAndTheFirstLoadedWins)
{
    Copy("Plugin_full.fx", "a.fx");
    Copy("Plugin_second.fx", "b.fx");
    render->LoadPlugins();

    const struct
    {
        const char* uid;
        const char* name;
    } effects[] = {{"Blur", "first"}, {"blur", "first"}, {"GLOW", "glow"}, {"Nope", nullptr}, {"", nullptr}};
    for (const auto& c : effects)
    {
        CEffect* found = render->FindEffectImporter(c.uid);
        EXPECT_STREQ(found ? found->GetName() : nullptr, c.name) << c.uid;
    }
    EXPECT_EQ(render->FindEffectImporter(nullptr), nullptr);
    ASSERT_NE(render->FindResourceImporter("fileimport"), nullptr);
    EXPECT_STREQ(render->FindResourceImporter("fileimport")->GetUID(), "FileImport");
    // Effect UIDs are not searched by the resource lookup.
    EXPECT_EQ(render->FindResourceImporter("Glow"), nullptr);
}

TEST_F(PluginLoader, ResourcesKeepTheirOwnCopyOfTheImporterProperties)
{
    Copy("Plugin_full.fx", "a.fx");
    render->LoadPlugins();
    CEffectResourceImport* importer = render->FindResourceImporter("FileImport")->CreateInstance();
    ASSERT_NE(importer, nullptr);
    importer->Property("filename")->Set("data/picture.jpg");
    CEffectResource* resource = importer->Import();
    ASSERT_NE(resource, nullptr);
    // Changing the importer after Import must not reach the resource, which took its own copy of
    // the properties when it was made.
    importer->Property("filename")->Set("other.jpg");

    EXPECT_STREQ(resource->GetResourceImportUID(), "FileImport");
    // The resource has id 0 until something assigns it one.
    EXPECT_EQ(resource->GetResourceId(), 0u);
    ASSERT_NE(resource->Property("filename"), nullptr);
    EXPECT_STREQ(resource->Property("filename")->AsString(0), "data/picture.jpg");
    importer->Release();
    resource->Release();
}

TEST(CPluginFactory, KeepsPrototypesWithOneReferenceEach)
{
    std::vector<std::string> log;
    CPluginFactory* factory = new CPluginFactory(nullptr, "none.fx");
    EffectTest::RecordingEffect* effect = new EffectTest::RecordingEffect(nullptr, "E", &log);
    // Null prototypes of either kind are ignored.
    factory->AddEffect(nullptr);
    factory->AddResourceImport(nullptr);
    factory->AddEffect(effect);
    EXPECT_EQ(factory->GetEffectCount(), 1u);
    EXPECT_EQ(factory->GetResourceImportCount(), 0u);
    EXPECT_EQ(effect->GetRefCount(), 2u);
    factory->Release();
    // The factory releases its prototype references when it is freed.
    EXPECT_EQ(effect->GetRefCount(), 1u);
    effect->Release();
}
