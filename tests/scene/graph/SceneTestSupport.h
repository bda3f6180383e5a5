/*
 * Helpers for scene graph tests. A fixture opens a square device, 64 pixels unless a test opens
 * its own size, and reads render states and whole render targets back. Probe is a helper node that
 * records every traversal call it gets. Several Probes can share one log string, so a single
 * string shows the order of calls across a tree, for example "a:r0 b:r0 " when nodes a and b
 * render pass 0.
 */
#ifndef SYLVARIN_TESTS_SCENETESTSUPPORT_H
#define SYLVARIN_TESTS_SCENETESTSUPPORT_H

#include "CHelper.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SceneTestSupport
{
// An open device of the given size, current while the fixture lives.
class DeviceTest : public testing::Test
{
protected:
    void OpenDevice(unsigned size)
    {
        Quendral::Kernal::CRenderMode mode;
        mode.width = size;
        mode.height = size;
        ASSERT_EQ(m_Device.Open(&mode, "scene", nullptr), 0);
    }
    void SetUp() override { OpenDevice(64); }
    void TearDown() override { m_Device.Close(); }

    static IDirect3DDevice8* D3D() { return Quendral::Kernal::CRenderDevice::GetDirect3DDevice(); }
    static DWORD State(D3DRENDERSTATETYPE state)
    {
        // Returned unchanged if the read fails.
        DWORD value = 0xDEADBEEF;
        D3D()->GetRenderState(state, &value);
        return value;
    }
    // Pixels of the current render target, rows from the top.
    static std::vector<DWORD> TargetPixels()
    {
        IDirect3DSurface8* target = nullptr;
        D3D()->GetRenderTarget(&target);
        std::vector<DWORD> pixels;
        D3DSURFACE_DESC desc;
        D3DLOCKED_RECT locked;
        if (target && SUCCEEDED(target->GetDesc(&desc)) &&
            SUCCEEDED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        {
            // Copies Width pixels per row, which skips any padding Pitch adds. The result has
            // Width x Height entries, row by row, or is empty if the read fails.
            for (UINT y = 0; y < desc.Height; ++y)
            {
                const DWORD* row =
                    reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
                pixels.insert(pixels.end(), row, row + desc.Width);
            }
            target->UnlockRect();
        }
        if (target)
            target->Release();
        return pixels;
    }

    Quendral::Kernal::CRenderDevice m_Device;
};

// A helper that writes every call it gets into a shared log ("name:op pass"), then recurses.
class Probe : public Quendral::Sylvarin::CHelper
{
public:
    // m_Log is not owned; the string must outlive the Probe.
    Probe(const char* name, std::string* log) : m_Log(log) { SetName(name); }

    void Eval(float time, float second) override
    {
        Note("e");
        CHelper::Eval(time, second);
    }
    void Render(unsigned pass, float time, float second) override
    {
        // The call is noted, then the hook runs, then the CHelper call, so whatever a hook does
        // comes before what the base call does.
        Note("r" + std::to_string(pass));
        OnRender(pass);
        CHelper::Render(pass, time, second);
    }
    void DrawFogVolume(unsigned pass, float time, float second) override
    {
        Note("f" + std::to_string(pass));
        OnFog(pass);
        CHelper::DrawFogVolume(pass, time, second);
    }
    void RenderReflectionMask(unsigned pass) override
    {
        Note("m" + std::to_string(pass));
        CHelper::RenderReflectionMask(pass);
    }
    void RenderReflection(unsigned pass) override
    {
        Note("x" + std::to_string(pass));
        OnReflection(pass);
        CHelper::RenderReflection(pass);
    }
    void RenderReflectionMaterials(unsigned pass) override
    {
        Note("t" + std::to_string(pass));
        CHelper::RenderReflectionMaterials(pass);
    }

    // Hooks for subclasses to act at a given pass; empty by default.
    virtual void OnRender(unsigned) {}
    virtual void OnFog(unsigned) {}
    virtual void OnReflection(unsigned) {}

private:
    // Each entry ends with a space: node "a" rendering pass 2 appends "a:r2 ".
    void Note(const std::string& what) { *m_Log += std::string(GetName()) + ":" + what + " "; }

    std::string* m_Log;
};
}

#endif
