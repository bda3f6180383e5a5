/*
 * Checks the D3DX plane and colour helpers against values worked out by hand. Each test builds
 * fixed inputs, calls the helper and compares the components with Floats from D3dx8MathExpect.
 * Floats takes the expected value, the actual value, the component count and a label. Single
 * results use EXPECT_FLOAT_EQ or EXPECT_EQ instead. The plane cases also cover the orientation
 * that point order gives, a line that never meets the plane, and a plane transformed in place.
 */
#include "D3dx8MathExpect.h"

#include <math.h>

using D3dx8MathExpect::Floats;

namespace
{
TEST(D3dx8MathPlaneTest, Construction)
{
    D3DXPLANE p;
    const D3DXVECTOR3 point(0, 2, 0), normal(0, 1, 0);
    D3DXPlaneFromPointNormal(&p, &point, &normal);
    // d is minus the dot of the point with the normal: -(0*0 + 2*1 + 0*0) = -2.
    Floats(D3DXPLANE(0, 1, 0, -2), p, 4, "FromPointNormal");

    // Counter-clockwise seen from +z gives the normal +z.
    const D3DXVECTOR3 a(0, 0, 1), b(2, 0, 1), c(0, 3, 1);
    // (b - a) x (c - a) = (2,0,0) x (0,3,0) = (0,0,6), which normalises to (0,0,1), and d = -(a .
    // n) = -1.
    D3DXPlaneFromPoints(&p, &a, &b, &c);
    Floats(D3DXPLANE(0, 0, 1, -1), p, 4, "FromPoints");
    // Swapping b and c reverses the cross product, so the normal and d both change sign.
    D3DXPlaneFromPoints(&p, &a, &c, &b);
    Floats(D3DXPLANE(0, 0, -1, 1), p, 4, "FromPoints, other winding");

    const D3DXPLANE raw(0, 3, 4, 10);
    D3DXPlaneNormalize(&p, &raw);
    // All four components are divided by the normal's length, 5, so d becomes 10 / 5 = 2.
    Floats(D3DXPLANE(0, 0.6f, 0.8f, 2), p, 4, "Normalize");

    const D3DXVECTOR3 q(1, 2, 3);
    const D3DXVECTOR4 q4(1, 2, 3, 2);
    // With p = (0, 0.6, 0.8, 2), DotCoord takes q as a point with w = 1 and DotNormal drops d. Dot
    // uses q4's w = 2, so d adds 2 * 2 = 4.
    EXPECT_FLOAT_EQ(1.2f + 2.4f + 2.0f, D3DXPlaneDotCoord(&p, &q));
    EXPECT_FLOAT_EQ(1.2f + 2.4f, D3DXPlaneDotNormal(&p, &q));
    EXPECT_FLOAT_EQ(1.2f + 2.4f + 4.0f, D3DXPlaneDot(&p, &q4));
}

TEST(D3dx8MathPlaneTest, IntersectLine)
{
    const D3DXPLANE yIsOne(0, 1, 0, -1);
    const D3DXVECTOR3 from(0, 0, 0), to(0, 2, 2), beside(5, 0, 0);
    D3DXVECTOR3 out(7, 7, 7);
    EXPECT_EQ(&out, D3DXPlaneIntersectLine(&out, &yIsOne, &from, &to));
    // y runs from 0 to 2, so y = 1 is reached halfway along, at (0, 1, 1).
    Floats(D3DXVECTOR3(0, 1, 1), out, 3, "crossing segment");
    // The line goes on past the segment's ends.
    const D3DXVECTOR3 shortEnd(0, 0.5f, 1);
    // Along (0, 0.5, 1) the plane is reached at twice the segment length, at (0, 1, 2).
    D3DXPlaneIntersectLine(&out, &yIsOne, &from, &shortEnd);
    Floats(D3DXVECTOR3(0, 1, 2), out, 3, "beyond the second point");

    out = D3DXVECTOR3(7, 7, 7);
    // The direction (5, 0, 0) is perpendicular to the normal, so there is no crossing: null is
    // returned and out keeps its earlier value.
    EXPECT_EQ(nullptr, D3DXPlaneIntersectLine(&out, &yIsOne, &from, &beside));
    Floats(D3DXVECTOR3(7, 7, 7), out, 3, "parallel leaves out alone");
}

TEST(D3dx8MathPlaneTest, TransformWithTheInverseTranspose)
{
    // Moving the plane y = 0 up by 5 gives y = 5.
    D3DXMATRIX move, inv, invT;
    D3DXMatrixTranslation(&move, 0, 5, 0);
    D3DXMatrixInverse(&inv, NULL, &move);
    // A plane moves by the inverse transpose of the matrix that moves its points, so each case
    // builds that matrix first.
    D3DXMatrixTranspose(&invT, &inv);
    const D3DXPLANE floor(0, 1, 0, 0);
    D3DXPLANE p;
    D3DXPlaneTransform(&p, &floor, &invT);
    Floats(D3DXPLANE(0, 1, 0, -5), p, 4, "moved");

    // Turning y = 1 by 90 degrees about Z gives x = -1.
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2.0f);
    D3DXMatrixInverse(&inv, NULL, &turn);
    D3DXMatrixTranspose(&invT, &inv);
    D3DXPLANE q(0, 1, 0, -1);
    D3DXPlaneTransform(&q, &q, &invT);
    Floats(D3DXPLANE(-1, 0, 0, -1), q, 4, "turned in place");
}

TEST(D3dx8MathColorTest, WordConversionsRoundAndClamp)
{
    // The word is read as alpha, red, green and blue bytes, each divided by 255: 0x40 gives 64 /
    // 255 and 0x80 gives 128 / 255.
    const D3DXCOLOR c(0x80FF4000u);
    Floats(D3DXCOLOR(1.0f, 0.2509804f, 0.0f, 0.5019608f), c, 4, "from ARGB");
    // Channels are clamped to 0..1 before scaling. 1.5 gives 0xFF, -0.2 gives 0x00, 0.5 rounds to
    // 0x80 and alpha 1 gives 0xFF, packed as 0xFFFF0080.
    EXPECT_EQ(0xFFFF0080u, (DWORD)D3DXCOLOR(1.5f, -0.2f, 0.5f, 1.0f));
    EXPECT_EQ(0x00000000u, (DWORD)D3DXCOLOR(NAN, NAN, NAN, NAN));
    for (DWORD v = 0; v < 256; ++v)
    {
        // Each pass puts a different byte in every channel, so all 256 values of each byte go to
        // float and back unchanged.
        DWORD word = (v << 24) | ((255 - v) << 16) | (v << 8) | (v ^ 0x5A);
        EXPECT_EQ(word, (DWORD)D3DXCOLOR(word)) << v;
    }
}

TEST(D3dx8MathColorTest, ChannelFunctions)
{
    const D3DXCOLOR c(1.0f, 0.0f, 0.5f, 0.3f);
    const D3DXCOLOR d(0.5f, 0.5f, 0.5f, 0.5f);
    D3DXCOLOR out;
    D3DXColorNegative(&out, &c);
    Floats(D3DXCOLOR(0.0f, 1.0f, 0.5f, 0.3f), out, 4, "Negative keeps alpha");
    D3DXColorModulate(&out, &c, &d);
    // Every channel is multiplied, alpha too: 0.3 * 0.5 = 0.15.
    Floats(D3DXCOLOR(0.5f, 0.0f, 0.25f, 0.15f), out, 4, "Modulate");
    D3DXColorLerp(&out, &c, &d, 0.5f);
    Floats(D3DXCOLOR(0.75f, 0.25f, 0.5f, 0.4f), out, 4, "Lerp");
    D3DXColorAdjustContrast(&out, &c, 0.5f);
    // Each colour channel is pulled toward 0.5 by the factor, so 0.5 + 0.5 * (1 - 0.5) = 0.75,
    // while alpha stays.
    Floats(D3DXCOLOR(0.75f, 0.25f, 0.5f, 0.3f), out, 4, "AdjustContrast");
    const D3DXCOLOR red(1.0f, 0.0f, 0.0f, 1.0f);
    D3DXColorAdjustSaturation(&out, &red, 0.0f);
    // At saturation 0 every channel becomes the luminance, in which pure red weighs 0.2125. At 1
    // the colour comes back unchanged.
    Floats(D3DXCOLOR(0.2125f, 0.2125f, 0.2125f, 1.0f), out, 4, "AdjustSaturation to grey");
    D3DXColorAdjustSaturation(&out, &red, 1.0f);
    Floats(red, out, 4, "AdjustSaturation at 1");
}
}
