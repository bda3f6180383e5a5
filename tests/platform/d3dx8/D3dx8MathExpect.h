#ifndef D3DX8MATH_EXPECT_H
#define D3DX8MATH_EXPECT_H

// Near comparisons for the D3DX math tests.
#include <d3dx8.h>
#include <gtest/gtest.h>

namespace D3dx8MathExpect
{
const float kTolerance = 1e-5f;

inline void Floats(const float* expected, const float* actual, int n, const char* what)
{
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(expected[i], actual[i], kTolerance) << what << ", component " << i;
}

inline void Matrix(const D3DXMATRIX& expected, const D3DXMATRIX& actual, const char* what)
{
    Floats(expected, actual, 16, what);
}

// Quaternions q and -q stand for the same rotation.
inline void SameRotation(const D3DXQUATERNION& expected, const D3DXQUATERNION& actual, const char* what)
{
    float sign = D3DXQuaternionDot(&expected, &actual) < 0.0f ? -1.0f : 1.0f;
    D3DXQUATERNION flipped = actual * sign;
    Floats(expected, flipped, 4, what);
}
}

#endif
