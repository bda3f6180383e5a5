/*
 * Exercises CPropertyContainer, which keeps properties in the order they were added and finds them
 * by name without regard to case, returning the first match. Enum, resource-type and file-type
 * lists are attached to a property through the container by that property's name, and an unknown
 * name attaches nothing. AddResourceProperty throws away the container's own list and fills it
 * with copies of an importer's properties. The copies keep names, types and values but not channel
 * names or file types, and a null importer leaves the list empty.
 */
#include "CEffectResourceImport.h"
#include "CProperty.h"
#include "CPropertyContainer.h"
#include "CPropertyEnum.h"

#include <gtest/gtest.h>

using Quendral::Kernal::CEffectResource;
using Quendral::Kernal::CEffectResourceImport;
using Quendral::Kernal::CProperty;
using Quendral::Kernal::CPropertyContainer;

namespace
{
// An importer that makes nothing: only its properties are read.
class CSettingsImport : public CEffectResourceImport
{
public:
    CSettingsImport() : CEffectResourceImport(nullptr) {}
    CEffectResourceImport* CreateInstance() override { return new CSettingsImport; }
    const char* GetUID() override { return "settings"; }
    const char* GetName() override { return "Settings"; }
    const char* GetDescription() override { return ""; }
    CEffectResource* Import() override { return nullptr; }
};
}

TEST(CPropertyContainer, LooksUpByNameIgnoringCase)
{
    CPropertyContainer settings;
    settings.AddProperty("width", 1, "width", "640", 3);
    // Names that differ only in case are both kept: Property("WIDTH") returns the first one added
    // (640), while index 1 still holds the 800 entry.
    settings.AddProperty("Width", 1, "width", "800", 3);
    settings.AddProperty("sound", 1, "sound", "1", 0x083);
    CProperty* width = settings.Property("WIDTH");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->AsInt(0), 640);
    EXPECT_STREQ(width->AsString(0), "640");
    EXPECT_FALSE(width->IsKeyframeAble());
    EXPECT_EQ(settings.Property("height"), nullptr);
    EXPECT_EQ(settings.Property(nullptr), nullptr);
    EXPECT_EQ(settings.GetPropertyCount(), 3u);
    EXPECT_EQ(settings.GetProperty(1)->AsInt(0), 800);

    settings.AddEnums("SOUND", "disabled:0,enabled:1");
    // No property is named missing, so this call must neither fail nor touch the enums of sound.
    settings.AddEnums("missing", "a:1");
    settings.AddResourceTypes("sound", "wave");
    settings.AddFileTypes("sound", "Wave:*.wav");
    CProperty* sound = settings.Property("sound");
    EXPECT_EQ(sound->GetEnumCount(), 2u);
    EXPECT_STREQ(sound->GetEnum(1)->GetName(), "enabled");
    EXPECT_EQ(sound->GetResourceTypeCount(), 1u);
    EXPECT_EQ(sound->GetFileTypeCount(), 1u);
}

TEST(CPropertyContainer, ResourcePropertiesReplaceTheOwnList)
{
    CSettingsImport importer;
    importer.AddProperty("scale", 3, "x,y,z", "1,2,3", 0x004);
    importer.AddProperty("file", 1, nullptr, "a.jpg", 0x040);
    importer.AddFileTypes("file", "JPEG:*.jpg");

    CPropertyContainer resource;
    resource.AddProperty("old", 1, nullptr, "1", 0x002);
    resource.AddResourceProperty(&importer);
    ASSERT_EQ(resource.GetPropertyCount(), 2u);
    EXPECT_EQ(resource.Property("old"), nullptr);
    CProperty* scale = resource.Property("scale");
    ASSERT_NE(scale, nullptr);
    // The copy is its own object, not the importer's pointer.
    EXPECT_NE(scale, importer.Property("scale"));
    EXPECT_FLOAT_EQ(scale->AsFloat(2), 3.0f);
    EXPECT_EQ(scale->GetChannelName(0), nullptr);
    EXPECT_EQ(resource.Property("file")->GetFileTypeCount(), 0u);
    EXPECT_STREQ(resource.GetProperty(1)->AsString(0), "a.jpg");

    // Copying an importer's own properties into itself keeps them.
    importer.AddResourceProperty(&importer);
    ASSERT_EQ(importer.GetPropertyCount(), 2u);
    EXPECT_FLOAT_EQ(importer.Property("scale")->AsFloat(1), 2.0f);
    EXPECT_STREQ(importer.Property("file")->AsString(0), "a.jpg");

    // A null importer still clears the existing list.
    resource.AddResourceProperty(nullptr);
    EXPECT_EQ(resource.GetPropertyCount(), 0u);
}
