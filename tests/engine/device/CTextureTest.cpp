/*
 * Tests the texture classes without real resources, in two tests. The first covers flat and cube
 * textures that were never created: their type tags, file names, binding, which unbinds the stage,
 * and render-target calls, which do nothing. The second covers CDepthSurface as a
 * reference-counted object. It holds one reference on its Direct3D surface, and gains one
 * reference for each texture it is attached to.
 */
#include "CTexture.h"

#include "CCubeTexture.h"
#include "CDepthSurface.h"
#include "DeviceTestSupport.h"

#include <gtest/gtest.h>

using namespace Quendral::Kernal;

TEST(CTexture, KindsNamesAndUncreatedTextures)
{
    FakeDirect3DDevice fake;
    CFakeRenderDevice device;
    device.Attach(&fake);
    CTexture* flat = new CTexture();
    CCubeTexture* cube = new CCubeTexture();
    CBaseTexture* textures[] = {flat, cube};
    EXPECT_EQ(flat->GetTextureType(), CBaseTexture::TextureType2D);
    EXPECT_EQ(cube->GetTextureType(), CBaseTexture::TextureTypeCube);
    // These pin the numeric values of the type tags, not just their distinctness.
    EXPECT_EQ(static_cast<int>(CBaseTexture::TextureType2D), 1);
    EXPECT_EQ(static_cast<int>(CBaseTexture::TextureTypeCube), 2);
    for (CBaseTexture* texture : textures)
    {
        // A new texture reports an empty name rather than a null pointer.
        EXPECT_STREQ(texture->GetFileName(), "");
        texture->SetFileName("Skin/Button.TGA");
        EXPECT_STREQ(texture->GetFileName(), "Skin/Button.TGA");
        EXPECT_FALSE(texture->IsRenderTarget());
        // Without a texture: binding unbinds the stage, rendering into it changes nothing.
        texture->Bind(2);
        texture->SetAsRenderTarget();
        EXPECT_EQ(texture->GetTexture(), nullptr);
        EXPECT_EQ(texture->GetRenderTarget(), nullptr);
    }
    std::vector<FakeCall> binds = fake.Calls("SetTexture");
    // There is one SetTexture per texture. The second belongs to the cube: stage 2 with a null
    // texture pointer.
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[1].a, 2u);
    EXPECT_EQ(binds[1].b, 0u);
    // With no surface behind them, neither SetAsRenderTarget nor the cube's face selection reaches
    // the device.
    EXPECT_TRUE(fake.Calls("SetRenderTarget").empty());
    cube->SetRenderTargetFace(D3DCUBEMAP_FACE_NEGATIVE_X);
    EXPECT_EQ(cube->GetRenderTarget(), nullptr);
    // The objects are reference counted, so they are freed with Release, never with delete.
    flat->Release();
    cube->Release();
    device.Close();
}

TEST(CTexture, DepthSurfacesAreCountedReferences)
{
    FakeSurface surface;
    CDepthSurface* depth = new CDepthSurface();
    // Creating from a null surface fails with 1. Creating from a real surface returns 0 and adds
    // one reference, raising the fake's count from 1 to 2.
    EXPECT_EQ(depth->Create(static_cast<IDirect3DSurface8*>(nullptr)), 1);
    ASSERT_EQ(depth->Create(&surface), 0);
    EXPECT_EQ(surface.m_Count, 2u);
    EXPECT_EQ(depth->GetSurface(), &surface);

    CTexture* texture = new CTexture();
    CCubeTexture* cube = new CCubeTexture();
    EXPECT_EQ(texture->AttachDepthSurface(depth), 0);
    EXPECT_EQ(cube->AttachDepthSurface(depth), 0);
    // The count is 1 held by the creator plus one for each attaching texture: 1 + 2 = 3.
    EXPECT_EQ(depth->GetRefCount(), 3u);
    EXPECT_EQ(texture->GetDepthSurface(), depth);
    // Attaching null detaches the surface and drops that texture's reference, taking the count
    // from 3 to 2.
    EXPECT_EQ(texture->AttachDepthSurface(nullptr), 0);
    EXPECT_EQ(texture->GetDepthSurface(), nullptr);
    EXPECT_EQ(depth->GetRefCount(), 2u);
    // Releasing the cube also releases its depth surface, leaving only the creator's reference.
    cube->Release();
    EXPECT_EQ(depth->GetRefCount(), 1u);
    // The last release frees the depth surface, which returns its reference on the Direct3D
    // surface, taking the count from 2 to 1.
    depth->Release();
    EXPECT_EQ(surface.m_Count, 1u);
    texture->Release();
}
