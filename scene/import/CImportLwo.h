#ifndef SYLVARIN_CIMPORTLWO_H
#define SYLVARIN_CIMPORTLWO_H

#include "CRefCounter.h"
#include "CString.h"
#include "SylvarinExport.h"

struct LWLIB_ENVELOPE;
struct LWLIB_MODEL;
struct LWLIB_SURFACE;
struct LWLIB_TEXTURE;

namespace Quendral
{
namespace Kernal
{
class CEnvelope;
class CTexture;
}

namespace Sylvarin
{
class CMaterial;
class CMesh;
class CScene;

// Turns one layer of a LightWave object file into a mesh whose faces are grouped by the
// materials made from the object's surfaces; the materials go into the scene, shared by name.
class SYLVARIN_API CImportLwo : public Kernal::CRefCounter
{
public:
    CImportLwo();
    ~CImportLwo() override;

    // Reads the object through CFile; 0 when it was read.
    long Import(const char* path);
    // Frees the object; the path stays.
    void Close();
    // A new mesh with the caller's reference for the layer numbered layer, or null. Layers are
    // numbered as the file numbers them (its LAYR chunks): LightWave's Modeler writes 0 for the
    // first, other tools often 1; an object without LAYR chunks has the one layer 0.
    CMesh* Convert(unsigned int layer, CScene* scene, bool writeOnly, unsigned int filter, unsigned int mipLevels,
                   unsigned int mipFilter, bool uncompressed);
    // Why the last Import or Convert gave nothing, as a sentence (such as "the object has no layer
    // 0; its layers are 1, 2"); null after one that succeeded.
    const char* GetFailure() const;

private:
    CImportLwo(const CImportLwo&);
    CImportLwo& operator=(const CImportLwo&);

    CMaterial* ConvertSurface(const LWLIB_SURFACE* surface);
    // The texture of the colour texture's image with the alpha texture's image as alpha, tried
    // under the images' names and then beside the object file; one reference, or null.
    Kernal::CTexture* ConvertTexture(const LWLIB_TEXTURE* colour, const LWLIB_TEXTURE* alpha);
    // ConvertTexture for the surface converter, which calls back with the importer.
    static Kernal::CTexture* LoadTexture(void* importer, const LWLIB_TEXTURE* colour, const LWLIB_TEXTURE* alpha);
    // For which -1: the object file's drive and directory followed by the name and extension of
    // path; empty without a path or an object file name.
    void MakeFileName(int which, char* path, Kernal::CString& out);
    Kernal::CEnvelope* ConvertEnvelope(LWLIB_ENVELOPE* envelope);

    CScene* m_Scene;
    CMesh* m_Mesh;
    LWLIB_MODEL* m_Model;
    unsigned m_TextureFilter;
    unsigned m_MipLevels;
    unsigned m_MipFilter;
    bool m_Uncompressed;
    bool m_WriteOnly;
    Kernal::CString m_Path;
    // GetFailure's text; empty after a success.
    Kernal::CString m_Failure;
};
}
}

#endif
