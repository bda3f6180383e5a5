/*
 * Scene node holding a counted reference to a CMesh whose shape bounds a fog volume. In the mark
 * and colour passes, DrawFogVolume sets the node's world transform and binds the mesh's buffers.
 * It loads the combined world-view-projection into the engine's fog vertex shader constants and
 * draws each attribute range of the mesh. The mark pass masks colour writes, so it draws no
 * colour. Children are drawn in every pass through the CNode base.
 */
#include "CVolumetricFog.h"

#include <vector>

#include "CMatrix.h"
#include "CMesh.h"
#include "CRenderDevice.h"

#include <d3dx8.h>

namespace Quendral
{
namespace Sylvarin
{
namespace
{
// Bytes of the mesh vertex the fog shader's declaration reads.
const UINT MeshVertexStride = 44;
}

CVolumetricFog::CVolumetricFog() : m_Mesh(nullptr)
{
}

CVolumetricFog::~CVolumetricFog()
{
    if (m_Mesh)
        m_Mesh->Release();
}

ENodeType CVolumetricFog::GetNodeType()
{
    return NodeTypeVolumetricFog;
}

long CVolumetricFog::Create(CMesh* mesh)
{
    // A null mesh is refused with 1, and the current mesh is kept.
    if (!mesh)
        return 1;
    // The new reference first, so passing the current mesh keeps it alive.
    mesh->AddRef();
    if (m_Mesh)
        m_Mesh->Release();
    m_Mesh = mesh;
    return 0;
}

void CVolumetricFog::DrawFogVolume(unsigned pass, float time, float second)
{
    Kernal::CRenderDevice* renderDevice = Kernal::CRenderDevice::GetRenderDevice();
    ID3DXMesh* mesh = m_Mesh ? m_Mesh->GetD3DMesh() : nullptr;
    // Other passes, or a missing device or mesh, skip drawing but still reach the children.
    if ((pass == ScenePassFogVolumeMark || pass == ScenePassFogVolumeColor) && renderDevice && mesh)
    {
        IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
        Kernal::CMatrix& world = *GetTransformationMatrix();
        device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(static_cast<const float*>(world)));

        DWORD rangeCount = 0;
        // A first call with no array gets the range count; the count is capped to the vector in
        // case the second call reports more.
        mesh->GetAttributeTable(nullptr, &rangeCount);
        std::vector<D3DXATTRIBUTERANGE> ranges(rangeCount);
        if (rangeCount > 0)
            mesh->GetAttributeTable(ranges.data(), &rangeCount);
        if (rangeCount > ranges.size())
            rangeCount = static_cast<DWORD>(ranges.size());
        IDirect3DVertexBuffer8* vertices = nullptr;
        IDirect3DIndexBuffer8* indices = nullptr;
        // Both getters add a reference, which is released after drawing.
        mesh->GetVertexBuffer(&vertices);
        mesh->GetIndexBuffer(&indices);

        device->SetVertexShader(mesh->GetFVF());
        device->SetIndices(indices, 0);
        device->SetStreamSource(0, vertices, MeshVertexStride);

        // The shader takes one output component per constant row: the transposed full
        // transform, world included, so the volume sits where the node is.
        Kernal::CMatrix view, projection;
        device->GetTransform(D3DTS_VIEW, reinterpret_cast<D3DMATRIX*>(static_cast<float*>(view)));
        device->GetTransform(D3DTS_PROJECTION, reinterpret_cast<D3DMATRIX*>(static_cast<float*>(projection)));
        Kernal::CMatrix constants = world * view * projection;
        constants.Transpose();
        device->SetVertexShader(renderDevice->GetVertexShader(Kernal::CRenderDevice::VertexShaderTypeFog));
        // Four registers, 0 to 3, hold the 16 floats of the transposed matrix.
        device->SetVertexShaderConstant(0, static_cast<const float*>(constants), 4);

        if (pass == ScenePassFogVolumeMark)
            device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        for (DWORD i = 0; i < rangeCount; ++i)
        {
            const D3DXATTRIBUTERANGE& range = ranges[i];
            // Each face has three indices, so FaceStart 10 starts at index 30.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.VertexStart, range.VertexCount, 3 * range.FaceStart,
                                         range.FaceCount);
        }
        if (pass == ScenePassFogVolumeMark)
            device->SetRenderState(D3DRS_COLORWRITEENABLE, 15);

        if (vertices)
            vertices->Release();
        if (indices)
            indices->Release();
    }
    // Children are drawn whether or not this node drew.
    CNode::DrawFogVolume(pass, time, second);
}
}
}
