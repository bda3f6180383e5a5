/*
 * Scene-graph node with parent, child and look-at target links, each holding a reference. AddChild
 * takes a reference on the child, and the child takes one on its parent through SetParent, so the
 * pair keep each other alive until RemoveChild or the destructor breaks the link. Eval and
 * UpdateTransformationMatrix walk the tree top-down, each node combining its own transform with
 * the parent's matrix before its children are visited. The render passes forward to the children
 * unless the node hides them.
 */
#include "CNode.h"

namespace Quendral
{
namespace Sylvarin
{
CNode::CNode() : m_Parent(nullptr), m_Target(nullptr)
{
    m_TransformationMatrix.Identity();
    m_Properties[NodeNoFog] = 0;
    m_Properties[NodeHidden] = 0;
    m_Properties[NodeHideChildren] = 0;
}

CNode::~CNode()
{
    // Every child holds a reference on this node, so children remain only when references
    // were miscounted; detach them without handing back a reference on a dying node.
    while (!m_Children.empty())
    {
        CNode* child = m_Children.front();
        m_Children.erase(m_Children.begin());
        if (!child)
            continue;
        // The child's link is cleared directly rather than through SetParent, which would Release
        // this node while it is being destroyed.
        if (child->m_Parent == this)
            child->m_Parent = nullptr;
        // Hands back the reference the child list held.
        child->Release();
    }
    SetTarget(nullptr);
    if (m_Parent)
    {
        // Drop the parent's entry without releasing this node a second time.
        CNode* parent = m_Parent;
        m_Parent = nullptr;
        for (size_t i = 0; i < parent->m_Children.size(); ++i)
        {
            if (parent->m_Children[i] == this)
            {
                parent->m_Children.erase(parent->m_Children.begin() + i);
                break;
            }
        }
        // Drops the reference this node took on its parent in SetParent.
        parent->Release();
    }
}

void CNode::SetParent(CNode* parent)
{
    // AddRef before releasing the old parent, so setting the same parent again cannot drop it to
    // zero.
    if (parent)
        parent->AddRef();
    CNode* old = m_Parent;
    m_Parent = parent;
    if (old)
        old->Release();
}

void CNode::AddChild(CNode* child)
{
    if (!child)
        return;
    // The list's reference on the child, while SetParent below gives the child one on this node.
    child->AddRef();
    m_Children.push_back(child);
    child->SetParent(this);
}

void CNode::RemoveChild(unsigned index)
{
    CNode* child = m_Children[index];
    if (!child)
        return;
    // The child's reference on this node may be the last one.
    AddRef();
    m_Children.erase(m_Children.begin() + index);
    // A child that moved on to another parent keeps that parent.
    if (child->m_Parent == this)
        child->SetParent(nullptr);
    // Releases the list's reference; this and the next Release may destroy the child or this node,
    // so nothing runs after them.
    child->Release();
    Release();
}

void CNode::RemoveChild(CNode* child)
{
    // Only the first equal entry is removed, and a pointer not in the list changes nothing.
    for (unsigned i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i] == child)
        {
            RemoveChild(i);
            return;
        }
    }
}

void CNode::SetTarget(CNode* target)
{
    // Same reference order as SetParent.
    if (target)
        target->AddRef();
    CNode* old = m_Target;
    m_Target = target;
    if (old)
        old->Release();
}

uint32_t CNode::Property(ENodeProperty property)
{
    return m_Properties[property];
}

void CNode::Property(ENodeProperty property, uint32_t value)
{
    m_Properties[property] = value;
}

bool CNode::ChildrenHidden()
{
    // Children are skipped only when both properties are nonzero; NodeHidden alone still lets
    // these traversals reach them.
    return Property(NodeHidden) != 0 && Property(NodeHideChildren) != 0;
}

void CNode::Eval(float time, float second)
{
    // The node's own envelopes are evaluated before its children's.
    COrientation::Eval(time, second);
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->Eval(time, second);
}

void CNode::UpdateTransformationMatrix(Kernal::CMatrix* parent)
{
    const Kernal::CVector& position = Position()->m_Value;
    const Kernal::CVector& rotation = Rotation()->m_Value;
    if (m_Target)
    {
        // View space of the node: look at the target's position, roll by the z rotation.
        Kernal::CVector up(0, 1, 0);
        Kernal::CMatrix lookAt, roll;
        lookAt.LookAtLH(&position, &m_Target->Position()->m_Value, &up);
        roll.RotationZ(rotation.z);
        // Row-vector order: the node's own matrix first, then the parent's.
        m_TransformationMatrix = lookAt * roll * *parent;
    }
    else
    {
        const Kernal::CVector& scale = Scale()->m_Value;
        const Kernal::CVector& pivot = PivotPosition()->m_Value;
        Kernal::CMatrix s, p, r, t;
        s.Scaling(scale.x, scale.y, scale.z);
        p.Translation(-pivot.x, -pivot.y, -pivot.z);
        r.RotationAngles(rotation.x, rotation.y, rotation.z);
        t.Translation(position.x, position.y, position.z);
        // Scale, move the pivot to the origin, rotate, place at the position, then apply the
        // parent. Example: pivot (1,0,0), position (5,0,0), no scale or rotation: the point
        // (1,0,0) goes to (0,0,0), then to (5,0,0).
        m_TransformationMatrix = s * p * r * t * *parent;
    }
    // Children are visited only after this node's matrix is set, since it is their parent matrix.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->UpdateTransformationMatrix(&m_TransformationMatrix);
}

void CNode::GetBoundingCenter(Kernal::CVector* center)
{
    CBoundingSphere::GetBoundingCenter(center);
    // Only the matrix's translation row is added to the local centre.
    center->x += m_TransformationMatrix._41;
    center->y += m_TransformationMatrix._42;
    center->z += m_TransformationMatrix._43;
}

void CNode::Render(unsigned pass, float time, float second)
{
    // Child nodes draw nothing of their own in any pass while both hide properties are set.
    if (ChildrenHidden())
        return;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->Render(pass, time, second);
}

void CNode::DrawFogVolume(unsigned pass, float time, float second)
{
    if (ChildrenHidden())
        return;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->DrawFogVolume(pass, time, second);
}

void CNode::RenderReflectionMask(unsigned pass)
{
    if (ChildrenHidden())
        return;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->RenderReflectionMask(pass);
}

void CNode::RenderReflection(unsigned pass)
{
    if (ChildrenHidden())
        return;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->RenderReflection(pass);
}

void CNode::RenderReflectionMaterials(unsigned pass)
{
    if (ChildrenHidden())
        return;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->RenderReflectionMaterials(pass);
}
}
}
