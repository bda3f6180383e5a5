#ifndef QUENDRAL_TESTS_EFFECTFIXTURES_H
#define QUENDRAL_TESTS_EFFECTFIXTURES_H

// What the background effects draw: a fake device that keeps every draw with its vertices and
// the transforms set, and a real window on the default effect images for pixel checks.
#include "../../engine/device/DeviceTestSupport.h"

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

class CPlayerApp;

namespace EffectFixtures
{
struct CDraw
{
    D3DPRIMITIVETYPE type;
    UINT start;
    UINT primitives;
    UINT stride;       // 0 for buffer draws
    DWORD format;      // the vertex format set at the time
    D3DMATRIX world;   // the world transform at the time
    std::vector<BYTE> vertices;  // user-pointer draws only
};

class CDrawRecorder : public FakeDirect3DDevice
{
public:
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, CONST D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD handle) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, CONST void* data, UINT stride) override;

    std::vector<CDraw> m_Draws;
    std::map<DWORD, D3DMATRIX> m_Transforms;
    DWORD m_Format = 0;
};

// A recorder made the current device, in an empty working folder so no effect image loads.
class CFakeEffectDevice
{
public:
    CFakeEffectDevice();
    // Releases the effects, then the device.
    ~CFakeEffectDevice();
    CDrawRecorder& Recorder() { return m_Recorder; }

private:
    CDrawRecorder m_Recorder;
    CFakeRenderDevice m_Device;
    std::string m_Previous;
};

// An application of width x height, never started, with an open device, working in the default
// data folder; InitEffects has run.
class CEffectWindow
{
public:
    CEffectWindow(int width, int height);
    ~CEffectWindow();
    bool IsOpen() const { return m_Open; }
    void Clear(uint32_t argb);
    // The render target, rows from the top, as ARGB.
    std::vector<uint32_t> Pixels();
    // Pixels whose red, green or blue byte is above the threshold.
    int LitPixels(int threshold);

private:
    CPlayerApp* m_App;
    bool m_Open;
    std::string m_Previous;
};
}

#endif
