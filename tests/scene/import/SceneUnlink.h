#ifndef SCENE_UNLINK_H
#define SCENE_UNLINK_H

// Parents and children hold each other, and a node holds its target: a scene lets go of its nodes
// only once every node it keeps is apart, also those in a cycle of parents that no root reaches.

#include "CCamera.h"
#include "CHelper.h"
#include "CLight.h"
#include "CMesh.h"
#include "CNode.h"
#include "CScene.h"
#include "CVolumetricFog.h"

#include <vector>

inline void UnlinkSceneNodes(Quendral::Sylvarin::CScene* scene)
{
    using Quendral::Sylvarin::CNode;
    std::vector<CNode*> nodes;
    for (unsigned i = 0; i < scene->GetHelperCount(); ++i)
        nodes.push_back(scene->GetHelper(i));
    for (unsigned i = 0; i < scene->GetMeshCount(); ++i)
        nodes.push_back(scene->GetMesh(i));
    for (unsigned i = 0; i < scene->GetVolumetricFogCount(); ++i)
        nodes.push_back(scene->GetVolumetricFog(i));
    for (unsigned i = 0; i < scene->GetLightCount(); ++i)
        nodes.push_back(scene->GetLight(i));
    for (unsigned i = 0; i < scene->GetCameraCount(); ++i)
        nodes.push_back(scene->GetCamera(i));
    for (CNode* node : nodes)
    {
        node->SetTarget(nullptr);
        while (node->GetChildCount())
            node->RemoveChild(node->GetChildCount() - 1);
    }
}

#endif
