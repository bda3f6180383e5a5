/*
 * Tests the scene-graph node base: how child entries and parent back-references are counted, which
 * passes recurse into children and how two visibility properties prune them, targets, properties,
 * and how the transformation matrix is composed. Probe is a node that appends its name plus the
 * pass number, or "e" for Eval, to a shared string before calling the base, so a log such as
 * "a1b1d1" records visit order. Tree builds a small hierarchy held only through parent links.
 * Passes lets one case table be checked against every drawing pass.
 */
#include "CBone.h"
#include "CHelper.h"
#include "CLandscape.h"
#include "CNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CVector;
using namespace Quendral::Sylvarin;

namespace
{
// Records every pass it enters, then recurses as a drawing kind does.
class Probe : public CNode
{
public:
    // The destroyed flag is optional; when given, the destructor sets it so tests can see when
    // reference counting frees the node.
    Probe(const char* name, std::string* log, bool* destroyed = nullptr) : m_Log(log), m_Destroyed(destroyed)
    {
        SetName(name);
    }
    ~Probe() override
    {
        if (m_Destroyed)
            *m_Destroyed = true;
    }
    ENodeType GetNodeType() override { return NodeTypeHelper; }
    void Render(unsigned pass, float time, float second) override
    {
        // Logging comes before the base call, so a node's own entry always appears even when the
        // base then skips its children.
        Note(pass);
        CNode::Render(pass, time, second);
    }
    void DrawFogVolume(unsigned pass, float time, float second) override
    {
        Note(pass);
        CNode::DrawFogVolume(pass, time, second);
    }
    void RenderReflectionMask(unsigned pass) override
    {
        Note(pass);
        CNode::RenderReflectionMask(pass);
    }
    void RenderReflection(unsigned pass) override
    {
        Note(pass);
        CNode::RenderReflection(pass);
    }
    void RenderReflectionMaterials(unsigned pass) override
    {
        Note(pass);
        CNode::RenderReflectionMaterials(pass);
    }
    void Eval(float time, float second) override
    {
        *m_Log += std::string(GetName()) + "e";
        CNode::Eval(time, second);
    }

private:
    // Name followed by pass number, so "b1" means node b was entered in pass 1.
    void Note(unsigned pass) { *m_Log += std::string(GetName()) + std::to_string(pass); }

    std::string* m_Log;
    bool* m_Destroyed;
};

void ExpectNear(const CVector& a, const CVector& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

CVector Place(const CVector& p, const CMatrix* m)
{
    CVector out;
    // Maps a point through a node's matrix so tests compare resulting places rather than matrix
    // entries.
    out.TransformCoord(&p, m);
    return out;
}

// Every drawing pass, each run as pass 1, so the single case table below is checked against all
// five.
const std::vector<std::pair<const char*, std::function<void(CNode*)>>> Passes = {
    {"Render", [](CNode* n) { n->Render(1, 0, 0); }},
    {"DrawFogVolume", [](CNode* n) { n->DrawFogVolume(1, 0, 0); }},
    {"RenderReflectionMask", [](CNode* n) { n->RenderReflectionMask(1); }},
    {"RenderReflection", [](CNode* n) { n->RenderReflection(1); }},
    {"RenderReflectionMaterials", [](CNode* n) { n->RenderReflectionMaterials(1); }},
};

// a with children b (child c) and d; the creator's references are dropped after linking.
struct Tree
{
    std::string log;
    Probe* a = new Probe("a", &log);
    Probe* b = new Probe("b", &log);
    Probe* c = new Probe("c", &log);
    Probe* d = new Probe("d", &log);
    Tree()
    {
        a->AddChild(b);
        b->AddChild(c);
        a->AddChild(d);
        // a holds b and d, and b holds c; after these releases each child is kept alive only by
        // its parent's list.
        for (Probe* p : {b, c, d})
            p->Release();
    }
    ~Tree()
    {
        // Unlinks c from b, then takes a's entry at index 0 twice: first b, then d once it has
        // shifted down. Only after that is the last reference to a released.
        b->RemoveChild(0u);
        a->RemoveChild(0u);
        a->RemoveChild(0u);
        a->Release();
    }
};

TEST(CNodeTest, PassesRecurseInOrderUnlessHiddenWithChildren)
{
    struct Case
    {
        uint32_t hidden, hideChildren;
        const char* visits;
    };
    // Children of b are skipped only when both properties are nonzero, and any nonzero values
    // count, as 7 and 3 show. b itself is still entered, so only c drops out of "a1b1c1d1".
    const Case cases[] = {
        {0, 0, "a1b1c1d1"},
        {1, 0, "a1b1c1d1"},
        {0, 1, "a1b1c1d1"},
        {1, 1, "a1b1d1"},
        {7, 3, "a1b1d1"},
    };
    for (const auto& pass : Passes)
    {
        for (const Case& c : cases)
        {
            Tree tree;
            tree.b->Property(NodeHidden, c.hidden);
            tree.b->Property(NodeHideChildren, c.hideChildren);
            pass.second(tree.a);
            EXPECT_EQ(tree.log, c.visits) << pass.first << " hidden " << c.hidden << " hide " << c.hideChildren;
        }
    }
}

TEST(CNodeTest, EvalRecursesWhateverTheProperties)
{
    Tree tree;
    // Even with both properties set, Eval still reaches c.
    tree.b->Property(NodeHidden, 1);
    tree.b->Property(NodeHideChildren, 1);
    tree.a->Eval(0, 0);
    EXPECT_EQ(tree.log, "aebecede");
}

TEST(CNodeTest, SameChildTwiceHoldsTwoReferencesAndIsVisitedTwice)
{
    std::string log;
    Probe* parent = new Probe("p", &log);
    Probe* child = new Probe("c", &log);
    // Each AddChild adds a separate entry and a reference, so the child counts 3: the creator plus
    // two entries. The parent counts 2 because the child holds a reference back to it. The null
    // add is ignored.
    parent->AddChild(child);
    parent->AddChild(child);
    parent->AddChild(nullptr);
    EXPECT_EQ(parent->GetChildCount(), 2u);
    EXPECT_EQ(child->GetRefCount(), 3u);
    EXPECT_EQ(parent->GetRefCount(), 2u);
    EXPECT_EQ(child->GetParent(), parent);
    // Both entries are visited, so c logs twice.
    parent->Render(0, 0, 0);
    EXPECT_EQ(log, "p0c0c0");

    // Each removal takes out one entry. The first one already clears the child's parent link and
    // its reference to the parent, even though a second entry remains.
    parent->RemoveChild(child);
    EXPECT_EQ(parent->GetChildCount(), 1u);
    EXPECT_EQ(child->GetRefCount(), 2u);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(parent->GetRefCount(), 1u);
    parent->RemoveChild(child);
    EXPECT_EQ(parent->GetChildCount(), 0u);
    EXPECT_EQ(child->GetRefCount(), 1u);
    child->Release();
    parent->Release();
}

TEST(CNodeTest, RemoveChildKeepsLaterOrderAndIgnoresStrangers)
{
    std::string log;
    CHelper* parent = new CHelper;
    Probe* kids[3] = {new Probe("x", &log), new Probe("y", &log), new Probe("z", &log)};
    for (Probe* k : kids)
        parent->AddChild(k);
    CHelper stranger;
    // Removing a node that is not a child, or null, leaves the list as it was.
    parent->RemoveChild(&stranger);
    parent->RemoveChild(nullptr);
    EXPECT_EQ(parent->GetChildCount(), 3u);
    // Removal by index closes the gap and keeps x before z.
    parent->RemoveChild(1u);
    ASSERT_EQ(parent->GetChildCount(), 2u);
    EXPECT_EQ(parent->GetChild(0), kids[0]);
    EXPECT_EQ(parent->GetChild(1), kids[2]);
    // Only the creator's reference to y is left.
    EXPECT_EQ(kids[1]->GetRefCount(), 1u);
    parent->RemoveChild(0u);
    parent->RemoveChild(0u);
    // With all three children removed, none of them holds the parent any more.
    EXPECT_EQ(parent->GetRefCount(), 1u);
    for (Probe* k : kids)
    {
        EXPECT_EQ(k->GetParent(), nullptr);
        k->Release();
    }
    parent->Release();
}

TEST(CNodeTest, ReparentedChildStaysInBothListsAndKeepsItsNewParent)
{
    CHelper* oldParent = new CHelper;
    CHelper* newParent = new CHelper;
    CHelper* child = new CHelper;
    oldParent->AddChild(child);
    // Adding the child to a second parent moves the child's parent link and its back-reference,
    // but the old parent's list still holds the child.
    newParent->AddChild(child);
    EXPECT_EQ(oldParent->GetChildCount(), 1u);
    EXPECT_EQ(child->GetParent(), newParent);
    EXPECT_EQ(oldParent->GetRefCount(), 1u);
    EXPECT_EQ(newParent->GetRefCount(), 2u);

    // The old parent lets go of its entry; the child's link to the new parent is untouched.
    oldParent->RemoveChild(child);
    EXPECT_EQ(child->GetParent(), newParent);
    EXPECT_EQ(newParent->GetRefCount(), 2u);
    EXPECT_EQ(oldParent->GetRefCount(), 1u);
    // Creator plus the new parent's entry.
    EXPECT_EQ(child->GetRefCount(), 2u);

    // Removal by the parent the child points at does clear the link.
    newParent->RemoveChild(child);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(newParent->GetRefCount(), 1u);
    for (CHelper* n : {oldParent, newParent, child})
        n->Release();
}

TEST(CNodeTest, RemovingTheLastLinkDestroysTheNode)
{
    std::string log;
    bool parentGone = false, childGone = false;
    Probe* parent = new Probe("p", &log, &parentGone);
    Probe* child = new Probe("c", &log, &childGone);
    parent->AddChild(child);
    child->Release();
    // With both creator references gone, each node is held only by the other, through the child
    // entry and the back-reference.
    parent->Release();
    // Parent and child keep each other alive.
    EXPECT_FALSE(parentGone);
    EXPECT_FALSE(childGone);
    // Breaking that link frees both nodes within this one call.
    parent->RemoveChild(0u);
    EXPECT_TRUE(parentGone);
    EXPECT_TRUE(childGone);
}

TEST(CNodeTest, TargetHoldsAReference)
{
    std::string log;
    bool targetGone = false;
    Probe* target = new Probe("t", &log, &targetGone);
    CHelper* node = new CHelper;
    // The node takes its own reference on the target, bringing it to 2.
    node->SetTarget(target);
    EXPECT_EQ(target->GetRefCount(), 2u);
    target->Release();
    // Setting the only holder's target again must not destroy it on the way.
    node->SetTarget(target);
    EXPECT_FALSE(targetGone);
    EXPECT_EQ(node->GetTarget(), target);
    EXPECT_EQ(target->GetRefCount(), 1u);
    // Releasing the node also releases its target, and that was the last reference.
    node->Release();
    EXPECT_TRUE(targetGone);
}

TEST(CNodeTest, PropertiesReadZeroUntilSet)
{
    CHelper* node = new CHelper;
    // Every property reads 0 on a new node, including index 9 beyond the named ones. Set values
    // are kept as full 32-bit numbers.
    for (ENodeProperty p : {NodeHidden, NodeNoFog, NodeHideChildren, static_cast<ENodeProperty>(9)})
        EXPECT_EQ(node->Property(p), 0u);
    node->Property(NodeNoFog, 5);
    node->Property(static_cast<ENodeProperty>(9), 0xFFFFFFFFu);
    EXPECT_EQ(node->Property(NodeNoFog), 5u);
    EXPECT_EQ(node->Property(static_cast<ENodeProperty>(9)), 0xFFFFFFFFu);
    EXPECT_EQ(node->Property(NodeHidden), 0u);
    node->Release();
}

TEST(CNodeTest, NewNodeStartsAtIdentity)
{
    CHelper* node = new CHelper;
    EXPECT_TRUE(node->GetTransformationMatrix()->IsIdentity());
    EXPECT_STREQ(node->GetName(), "");
    EXPECT_EQ(node->GetParent(), nullptr);
    EXPECT_EQ(node->GetTarget(), nullptr);
    CVector center(7, 7, 7);
    // A new node's bounding centre overwrites the passed (7,7,7) with the origin.
    node->GetBoundingCenter(&center);
    EXPECT_EQ(center, CVector(0, 0, 0));
    node->SetName("Mesh(1)");
    EXPECT_STREQ(node->GetName(), "Mesh(1)");
    node->Release();
}

TEST(CNodeTest, WorldMatrixScalesMovesPivotRotatesAndPlaces)
{
    CHelper* parent = new CHelper;
    CHelper* child = new CHelper;
    parent->AddChild(child);
    parent->Scale()->m_Value = CVector(2, 2, 2);
    parent->PivotPosition()->m_Value = CVector(1, 0, 0);
    parent->Rotation()->m_Value = CVector(0, 0, float(M_PI / 2));
    parent->Position()->m_Value = CVector(0, 0, 5);
    parent->PivotRotation()->m_Value = CVector(1, 2, 3);
    child->Position()->m_Value = CVector(1, 0, 0);

    CMatrix world;
    world.Translation(10, 0, 0);
    // Updating the parent also updates the child, whose own update is never called. The points
    // follow from scale, then subtracting the pivot position, then the z rotation, then position
    // and the parent's (10,0,0). For example, (1,0,0) scales to (2,0,0), minus the pivot is
    // (1,0,0), turns to (0,1,0) and lands at (10,1,5). The child's origin, one unit along x, lands
    // at the same place. The pivot rotation set above does not show in these values.
    parent->UpdateTransformationMatrix(&world);
    ExpectNear(Place(CVector(1, 0, 0), parent->GetTransformationMatrix()), CVector(10, 1, 5));
    ExpectNear(Place(CVector(0, 0, 0), parent->GetTransformationMatrix()), CVector(10, -1, 5));
    // The child sits one unit along the parent's scaled, rotated x axis.
    ExpectNear(Place(CVector(0, 0, 0), child->GetTransformationMatrix()), CVector(10, 1, 5));

    // The bounding centre adds only the world translation.
    CVector stored(1, 1, 1), center;
    child->SetBoundingCenter(&stored);
    child->GetBoundingCenter(&center);
    // Stored (1,1,1) plus the child's world translation (10,1,5); the parent's rotation and scale
    // are not applied.
    ExpectNear(center, CVector(11, 2, 6));

    parent->RemoveChild(0u);
    child->Release();
    parent->Release();
}

TEST(CNodeTest, TargetedNodeLooksAtTargetAndRollsByZOnly)
{
    CHelper* node = new CHelper;
    CHelper* target = new CHelper;
    node->SetTarget(target);
    node->Position()->m_Value = CVector(0, 0, -5);
    target->Position()->m_Value = CVector(0, 0, 0);
    // None of these may enter a look-at matrix.
    node->Scale()->m_Value = CVector(3, 3, 3);
    node->PivotPosition()->m_Value = CVector(4, 5, 6);
    node->Rotation()->m_Value = CVector(1, 1, float(M_PI / 2));

    CMatrix parent;
    parent.Translation(0, 0, 10);
    // With a target, the matrix maps into the node's view toward it. The target at the origin is 5
    // ahead at (0,0,5), the quarter z roll turns that view, and the parent's (0,0,10) gives
    // (0,0,15). The node's own point (0,1,-5) is (0,1,0) in view, rolls to (-1,0,0) and lands at
    // (-1,0,10).
    node->UpdateTransformationMatrix(&parent);
    // View space: the target ahead on +z, then a quarter roll turns x into y, then the parent.
    ExpectNear(Place(CVector(0, 0, 0), node->GetTransformationMatrix()), CVector(0, 0, 15));
    ExpectNear(Place(CVector(1, 0, 0), node->GetTransformationMatrix()), CVector(0, 1, 15));
    ExpectNear(Place(CVector(0, 1, -5), node->GetTransformationMatrix()), CVector(-1, 0, 10));

    node->Release();
    target->Release();
}

TEST(CNodeTest, KindsReportTheirTypes)
{
    CHelper* helper = new CHelper;
    CBone* bone = new CBone;
    CLandscape* landscape = new CLandscape;
    EXPECT_EQ(helper->GetNodeType(), NodeTypeHelper);
    EXPECT_EQ(bone->GetNodeType(), NodeTypeBone);
    EXPECT_EQ(landscape->GetNodeType(), 64u);

    // A landscape evaluates and recurses as a plain node.
    std::string log;
    Probe* child = new Probe("c", &log);
    landscape->AddChild(child);
    // A landscape passes both Eval and Render down to its child, giving "cec2".
    landscape->Eval(0, 0);
    landscape->Render(2, 0, 0);
    EXPECT_EQ(log, "cec2");
    landscape->RemoveChild(0u);
    child->Release();
    for (CNode* n : std::vector<CNode*>{helper, bone, landscape})
        n->Release();
}
}
