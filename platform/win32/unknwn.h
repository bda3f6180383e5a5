/*
 * Defines the HRESULT result codes with their test and build macros, a byte-wise GUID comparison,
 * and IUnknown, the reference-counted interface with QueryInterface, AddRef and Release.
 */
#ifndef UNKNWN_H
#define UNKNWN_H

// COM basics: result codes and the reference-counted base interface.
#include "windef.h"

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)

// The sign bit marks failure, so S_FALSE counts as success and any code with the top bit set
// counts as failure.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Severity goes to bit 31 and the facility to bits 16 and up, so MAKE_HRESULT(1, 4, 0x200) gives
// 0x80040200.
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((unsigned long)(sev) << 31) | ((unsigned long)(fac) << 16) | ((unsigned long)(code))))

#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#endif
#ifndef STDMETHOD
#define STDMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name
#define PURE = 0
#define THIS_
#define THIS void
#endif

#ifdef __cplusplus
// Compares the raw bytes of the two GUIDs one by one and stops at the first difference.
inline bool InlineIsEqualGUID(REFGUID a, REFGUID b)
{
    const BYTE* pa = (const BYTE*)&a;
    const BYTE* pb = (const BYTE*)&b;
    for (size_t i = 0; i < sizeof(GUID); ++i)
    {
        if (pa[i] != pb[i])
        {
            return false;
        }
    }
    return true;
}
#define IsEqualGUID(a, b) InlineIsEqualGUID(a, b)
#define IsEqualIID(a, b) InlineIsEqualGUID(a, b)

struct IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    // Protected and non-virtual, so an object cannot be deleted through an IUnknown pointer; its
    // lifetime goes through Release.
    ~IUnknown() {}
};
typedef IUnknown* LPUNKNOWN;

// {00000000-0000-0000-C000-000000000046}
static const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
#endif

#endif
