#ifndef SYLVARIN_CNODE_H
#define SYLVARIN_CNODE_H

#include <cstdint>
#include <map>
#include <vector>

#include "CBoundingSphere.h"
#include "CMatrix.h"
#include "COrientation.h"
#include "CRefCounter.h"
#include "CString.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// Node kinds as bit flags: GetNodeType returns one, scene searches take an or-ed mask.
enum ENodeType : uint32_t
{
    NodeTypeCamera = 1,
    NodeTypeLight = 2,
    NodeTypeHelper = 4,
    NodeTypeMesh = 8,
    NodeTypeParticleEmitter = 16,
    NodeTypeBone = 32,
    NodeTypeLandscape = 64,
    NodeTypeVolumetricFog = 128
};

// Drawing switches kept per node; any non-zero value means on.
enum ENodeProperty : uint32_t
{
    // A mesh skips its own geometry (not in the fog-volume passes).
    NodeHidden = 0,
    // A mesh draws its own geometry with fixed-function fog off.
    NodeNoFog = 1,
    // Together with NodeHidden: children (and a mesh's sub-meshes) are skipped too.
    NodeHideChildren = 2
};

// Scene passes every node operation takes: 254 marks fog volumes in the stencil, 255 draws
// their colour.
enum EScenePass : unsigned
{
    ScenePassOpaque = 0,
    ScenePassBlended = 1,
    ScenePassUnlit = 2,
    ScenePassFogVolumeMark = 254,
    ScenePassFogVolumeColor = 255
};

// Base of everything placed in the scene graph. A parent holds one reference on each child
// entry and a child one on its parent, so the pair stays alive until RemoveChild.
class SYLVARIN_API CNode : public Kernal::CRefCounter, public COrientation, public CBoundingSphere
{
public:
    CNode();
    ~CNode() override;

    virtual ENodeType GetNodeType() = 0;
    // The pass operations draw nothing here: they recurse into the children in order unless
    // the node is both hidden and hiding its children. Drawing kinds call these at the end.
    virtual void Render(unsigned pass, float time, float second);
    virtual void DrawFogVolume(unsigned pass, float time, float second);
    virtual void RenderReflectionMask(unsigned pass);
    virtual void RenderReflection(unsigned pass);
    virtual void RenderReflectionMaterials(unsigned pass);

    // The orientation, then every child.
    void Eval(float time, float second) override;
    // Writes the world matrix from the orientation (or the look-at of a target) and the
    // parent's matrix, then updates the children against it.
    void UpdateTransformationMatrix(Kernal::CMatrix* parent) override;
    // The stored centre plus the world translation; rotation and scale are not applied.
    void GetBoundingCenter(Kernal::CVector* center) override;

    const char* GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    Kernal::CMatrix* GetTransformationMatrix() { return &m_TransformationMatrix; }

    unsigned GetChildCount() const { return (unsigned)m_Children.size(); }
    // Borrowed; index must be below the count.
    CNode* GetChild(unsigned index) const { return m_Children[index]; }
    // Appends (duplicates allowed) with a reference and becomes the child's parent; null is
    // ignored. The child stays in the list of a previous parent.
    void AddChild(CNode* child);
    // Index must be below the count. Drops the entry and its reference; the child's parent is
    // cleared when it is this node.
    void RemoveChild(unsigned index);
    // The first entry equal to child; a node that is not a child changes nothing.
    void RemoveChild(CNode* child);
    CNode* GetParent() const { return m_Parent; }

    CNode* GetTarget() const { return m_Target; }
    // Takes a reference on the new target and drops the old one; null clears.
    void SetTarget(CNode* target);

    // An absent key is inserted with 0.
    uint32_t Property(ENodeProperty property);
    void Property(ENodeProperty property, uint32_t value);

protected:
    // True when both NodeHidden and NodeHideChildren are set: no pass enters the children.
    bool ChildrenHidden();

private:
    CNode(const CNode&);
    CNode& operator=(const CNode&);

    void SetParent(CNode* parent);

    Kernal::CString m_Name;
    std::vector<CNode*> m_Children;
    CNode* m_Parent;
    CNode* m_Target;
    Kernal::CMatrix m_TransformationMatrix;
    std::map<ENodeProperty, uint32_t> m_Properties;
};
}
}

#endif
