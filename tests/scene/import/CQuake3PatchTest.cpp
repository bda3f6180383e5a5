#include "CQuake3Patch.h"

#include <gtest/gtest.h>

using Quendral::Kernal::CVector;
using Quendral::Sylvarin::CQuake3Patch;
using Quendral::Sylvarin::CQuake3Vertex;

// Controls at x = column, y = row and z = 4 in the middle only: the patch is x = 2s, y = 2t,
// z = 16 s (1 - s) t (1 - t), with s across the columns and t down the rows.
TEST(CQuake3Patch, TessellationFollowsTheQuadraticSurface)
{
    CQuake3Patch patch;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            CQuake3Vertex& v = patch.m_Controls[3 * r + c];
            v.Position = CVector(static_cast<float>(c), static_cast<float>(r), r == 1 && c == 1 ? 4.0f : 0.0f);
            v.Normal = CVector(0, 0, 1);
            v.Color = 0xFF102030u + static_cast<unsigned>(3 * r + c);
            v.TexCoord = Quendral::Kernal::CVector2(0.5f * c, 0.5f * r);
            v.LightmapCoord = Quendral::Kernal::CVector2(0, 0);
        }
    }
    // A piece holds only its arrays, so no device is needed; a level below 1 has no strips.
    EXPECT_FALSE(patch.Tessellate(0));
    EXPECT_TRUE(patch.Tessellate(8));
    ASSERT_NE(patch.m_Vertices, nullptr);
    const int L = 8;
    for (int u = 0; u <= L; ++u)
    {
        for (int v = 0; v <= L; ++v)
        {
            float s = static_cast<float>(u) / L;
            float t = static_cast<float>(v) / L;
            const CQuake3Vertex& vertex = patch.m_Vertices[u * (L + 1) + v];
            EXPECT_NEAR(vertex.Position.x, 2 * s, 1e-5f) << u << " " << v;
            EXPECT_NEAR(vertex.Position.y, 2 * t, 1e-5f) << u << " " << v;
            EXPECT_NEAR(vertex.Position.z, 16 * s * (1 - s) * t * (1 - t), 1e-5f) << u << " " << v;
            EXPECT_NEAR(vertex.TexCoord.x, s, 1e-5f);
            EXPECT_NEAR(vertex.Normal.z, 1.0f, 1e-5f);
            // The colour is carried from the first control, never blended.
            EXPECT_EQ(vertex.Color, 0xFF102030u);
        }
    }
    // Strips pair each vertex of row r + 1 with the one of row r.
    ASSERT_NE(patch.m_Indices, nullptr);
    EXPECT_EQ(patch.m_Indices[0], 9);
    EXPECT_EQ(patch.m_Indices[1], 0);
    EXPECT_EQ(patch.m_Indices[2], 10);
    EXPECT_EQ(patch.m_Indices[2 * L * (L + 1) - 1], (L - 1) * (L + 1) + L);
}
