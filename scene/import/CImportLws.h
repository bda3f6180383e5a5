#ifndef SYLVARIN_CIMPORTLWS_H
#define SYLVARIN_CIMPORTLWS_H

#include <vector>

#include "CRefCounter.h"
#include "CString.h"
#include "SylvarinExport.h"

struct LWLIB_CAMERA;
struct LWLIB_ENVELOPE;
struct LWLIB_LIGHT;
struct LWLIB_OBJECT;
struct LWLIB_SCENE;

namespace Quendral
{
namespace Kernal
{
class CEnvelope;
}

namespace Sylvarin
{
class CCamera;
class CHelper;
class CLight;
class CMesh;
class CScene;
class CVolumetricFog;

// Builds a scene from a LightWave scene file: null objects become helpers, objects meshes (or
// fog volumes when they carry an edge nominal distance), lights and cameras their nodes, linked
// by parent and target. An object file and layer is converted once and cloned for every
// further use.
class SYLVARIN_API CImportLws : public Kernal::CRefCounter
{
public:
    CImportLws();
    ~CImportLws() override;

    // Reads the scene file through CFile; 0 when it was read. 1 also for a scene whose parent
    // chains go deeper than MaxDepth: the scene's walks recurse once per level.
    long Import(const char* path);
    // Deepest chain of parents Import accepts, counting the item itself.
    static const int MaxDepth = 1024;
    // Why the last Import refused a scene it read, or an empty text.
    const char* GetErrorText() const { return m_ErrorText; }
    // Always 0; stores a new scene with the caller's reference when a scene was read.
    long Convert(CScene** scene, unsigned int filter, unsigned int mipLevels, unsigned int mipFilter,
                 bool uncompressed);
    void Close();

private:
    CImportLws(const CImportLws&);
    CImportLws& operator=(const CImportLws&);

    CHelper* ConvertNullObject(LWLIB_OBJECT* object);
    CMesh* ConvertMesh(LWLIB_OBJECT* object);
    CVolumetricFog* ConvertVolumetricFog(LWLIB_OBJECT* object);
    CLight* ConvertLight(LWLIB_LIGHT* light);
    CCamera* ConvertCamera(LWLIB_CAMERA* camera);
    Kernal::CEnvelope* ConvertEnvelope(LWLIB_ENVELOPE* envelope);
    // The object's mesh: a clone of a cached conversion of its file and layer, or a new one.
    CMesh* LookUpMesh(LWLIB_OBJECT* object);
    void ReleaseCache();

    CScene* m_Scene;
    LWLIB_SCENE* m_ParsedScene;
    unsigned m_TextureFilter;
    unsigned m_MipLevels;
    unsigned m_MipFilter;
    bool m_Uncompressed;
    // Each entry holds a reference, so clones never outlive their source.
    std::vector<CMesh*> m_MeshCache;
    Kernal::CString m_Path;
    Kernal::CString m_ErrorText;
};
}
}

#endif
