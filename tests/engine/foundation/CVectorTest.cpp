/*
 * Tests CVector2, CVector and CVector4 as one family through a typed test suite. Make builds any
 * of them from up to four floats, and a type takes only as many components as it has. ExpectNear
 * reads each object as a float array, which the static_asserts on size and offsets make valid, and
 * compares every component within kTolerance. The typed tests cover arithmetic, Minimize and
 * Maximize, interpolation and Normalize. Plain tests cover cross products, CCW and transforms by a
 * CMatrix.
 */
#include "CMatrix.h"
#include "CVector.h"
#include "CVector2.h"
#include "CVector4.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>

using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CVector;
using Quendral::Kernal::CVector2;
using Quendral::Kernal::CVector4;

// These sizes show no padding or hidden members, which the float-pointer casts in ExpectNear rely
// on.
static_assert(sizeof(CVector2) == 8 && sizeof(CVector) == 12 && sizeof(CVector4) == 16, "vectors are plain floats");
static_assert(offsetof(CVector, z) == 8 && offsetof(CVector4, w) == 12, "components in memory order");

namespace
{
const float kTolerance = 1e-5f;

// Builds a vector of any of the three classes from up to four components.
template <class T> T Make(float x, float y, float z = 0.0f, float w = 0.0f)
{
    const float f[4] = {x, y, z, w};
    return T(f);
}

// Counts components: 2, 3 or 4.
template <class T> constexpr int Size() { return sizeof(T) / sizeof(float); }

template <class T> void ExpectNear(const T& expected, const T& actual, const char* what)
{
    for (int i = 0; i < Size<T>(); ++i)
        EXPECT_NEAR(((const float*)expected)[i], ((const float*)actual)[i], kTolerance) << what << " component " << i;
}

template <class T> class CVectorFamilyTest : public ::testing::Test
{
};
using VectorTypes = ::testing::Types<CVector2, CVector, CVector4>;
TYPED_TEST_SUITE(CVectorFamilyTest, VectorTypes);

TYPED_TEST(CVectorFamilyTest, ComponentOperations)
{
    using T = TypeParam;
    const T a = Make<T>(1, -2, 3, 4);
    const T b = Make<T>(3, 2, -1, 0);
    T out;
    ExpectNear(Make<T>(4, 0, 2, 4), a + b, "+");
    ExpectNear(Make<T>(-2, -4, 4, 4), a - b, "-");
    ExpectNear(Make<T>(-1, 2, -3, -4), -a, "unary -");
    ExpectNear(Make<T>(2, -4, 6, 8), a * 2.0f, "* s");
    // The quotient is only required to match multiplication by the reciprocal within tolerance,
    // not exactly.
    ExpectNear(a * (1.0f / 3.0f), a / 3.0f, "/ s multiplies by the reciprocal");
    // At 0.5 each component is the midpoint; for x, (1 + 3) / 2 = 2, and for z, (3 - 1) / 2 = 1.
    ExpectNear(Make<T>(2, 0, 1, 2), out.Lerp(&a, &b, 0.5f), "Lerp");
    ExpectNear(Make<T>(1, -2, -1, 0), out.Minimize(&a, &b), "Minimize");
    ExpectNear(Make<T>(3, 2, 3, 4), out.Maximize(&a, &b), "Maximize");
    ExpectNear(Make<T>(4, 0, 2, 4), out.Add(&a, &b), "Add");
    ExpectNear(Make<T>(-2, -4, 4, 4), out.Sub(&a, &b), "Sub");
    ExpectNear(Make<T>(0.5f, -1, 1.5f, 2), out.Scale(&a, 0.5f), "Scale");

    // Lengths and dot products over the class's own components only.
    const float dots[] = {0, -1, -4, -4};
    const float lengthsSq[] = {0, 5, 14, 30};
    // Index Size - 1 picks the value for this type. For a = (1,-2,3,4) and b = (3,2,-1,0) the dot
    // product is 1*3 - 2*2 = -1 in 2D, then -1 - 3 = -4 in 3D, and adding 4*0 keeps -4 in 4D.
    // LengthSq runs 1 + 4 = 5, 14 and then 30.
    EXPECT_FLOAT_EQ(dots[Size<T>() - 1], a.Dot(&b));
    EXPECT_FLOAT_EQ(lengthsSq[Size<T>() - 1], a.LengthSq());
    EXPECT_FLOAT_EQ(sqrtf(lengthsSq[Size<T>() - 1]), a.Length());

    T t(a);
    // The two-argument Lerp uses the object itself as the start point.
    t.Lerp(&b, 0.5f);
    ExpectNear(Make<T>(2, 0, 1, 2), t, "short Lerp moves halfway toward b");
    t = a;
    t += b;
    t -= a;
    t *= 2.0f;
    t /= 2.0f;
    // Exact equality holds here because every intermediate value is a small integer that float
    // represents exactly.
    EXPECT_TRUE(t == b);
    EXPECT_FALSE(t != b);
    // Division by zero is not checked, so 1 / 0 gives infinity in x.
    EXPECT_TRUE(isinf((a / 0.0f).x));
}

TYPED_TEST(CVectorFamilyTest, MinimizeAndMaximizeKeepTheSecondOperandUnlessTheFirstWins)
{
    using T = TypeParam;
    const T nan = Make<T>(NAN, NAN, NAN, NAN);
    const T one = Make<T>(1, 1, 1, 1);
    T out;
    // A comparison with NaN fails, so the second operand's value is taken.
    ExpectNear(one, out.Minimize(&nan, &one), "NaN first, Minimize");
    ExpectNear(one, out.Maximize(&nan, &one), "NaN first, Maximize");
    // With NaN as the second operand the failed comparison again takes the second value, so the
    // NaN comes through.
    EXPECT_TRUE(isnan(out.Minimize(&one, &nan).x));
    T self(nan);
    self.Minimize(&one);
    ExpectNear(one, self, "short form: the object is the first operand");
}

TYPED_TEST(CVectorFamilyTest, ShortFormsUseTheObjectAsTheFirstInput)
{
    using T = TypeParam;
    const T v1 = Make<T>(1, 2, 3, 4), t1 = Make<T>(1, 0, 0, 1), v2 = Make<T>(3, 2, 1, 0), t2 = Make<T>(0, 1, 0, 2);
    T full;
    T self(v1);
    full.Hermite(&v1, &t1, &v2, &t2, 0.5f);
    self.Hermite(&t1, &v2, &t2, 0.5f);
    ExpectNear(full, self, "Hermite");
    // 0.5 v1 + 0.125 t1 + 0.5 v2 - 0.125 t2
    ExpectNear(Make<T>(2.125f, 1.875f, 2.0f, 1.875f), full, "Hermite at 0.5");

    self = v1;
    full.CatmullRom(&v1, &t1, &v2, &t2, 0.0f);
    // At s = 0 CatmullRom returns its second point and at s = 1 its third, so the outer points
    // only shape the curve.
    ExpectNear(t1, full, "CatmullRom starts at the second point");
    self.CatmullRom(&t1, &v2, &t2, 1.0f);
    ExpectNear(v2, self, "CatmullRom ends at the third point");

    self = v1;
    // The result is v1 + f(t1 - v1) + g(v2 - v1). For z that is 3 + 0.25*(-3) + 0.5*(-2) = 1.25.
    full.BaryCentric(&v1, &t1, &v2, 0.25f, 0.5f);
    self.BaryCentric(&t1, &v2, 0.25f, 0.5f);
    ExpectNear(full, self, "BaryCentric");
    ExpectNear(Make<T>(2.0f, 1.5f, 1.25f, 1.25f), full, "BaryCentric value");

    T n = Make<T>(0, 3, 4, 0);
    n.Normalize();
    // CVector2 sees only (0,3), which normalizes to (0,1). The other types see length 5, giving
    // (0, 0.6, 0.8) with w left at 0.
    ExpectNear(Size<T>() == 2 ? Make<T>(0, 1) : Make<T>(0, 0.6f, 0.8f, 0), n, "Normalize");
    T zero = Make<T>(0, 0, 0, 0);
    // A zero vector stays zero instead of being divided by a zero length.
    zero.Normalize();
    ExpectNear(Make<T>(0, 0, 0, 0), zero, "zero stays zero");
}

TEST(CVectorTest, CrossMayWriteIntoAnOperand)
{
    const CVector a(1, 2, 3), b(4, 5, 6);
    CVector third;
    // (1,2,3) x (4,5,6) = (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3,6,-3). The calls that follow
    // pass the output object as one of the inputs, and the result must not change.
    third.Cross(&a, &b);
    ExpectNear(CVector(-3, 6, -3), third, "a x b");
    CVector onA(a);
    onA.Cross(&onA, &b);
    ExpectNear(third, onA, "called on a");
    CVector onB(b);
    onB.Cross(&a, &onB);
    ExpectNear(third, onB, "called on b");
    CVector shortForm(a);
    shortForm.Cross(&b);
    ExpectNear(third, shortForm, "short form");

    const CVector2 p(1, 2), q(3, 4);
    // CCW is p.x*q.y - p.y*q.x = 1*4 - 2*3 = -2, and swapping the operands flips the sign.
    EXPECT_EQ(-2.0f, p.CCW(&q));
    EXPECT_EQ(2.0f, q.CCW(&p));

    const CVector4 e1(1, 0, 0, 0), e2(0, 1, 0, 0), e3(0, 0, 1, 0);
    CVector4 c4(e1);
    // The object e1 is the first of the three inputs, and the result is orthogonal to all three.
    c4.Cross(&e2, &e3);
    ExpectNear(CVector4(0, 0, 0, -1), c4, "4D cross");
}

TEST(CVectorTest, TransformsPointsNormalsAndHomogeneousVectors)
{
    // Rotates 90 degrees about Z, moves by (10, 20, 30) and doubles w.
    const CMatrix m(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 2);
    CVector p(1, 2, 3);
    p.TransformCoord(&m);
    // TransformCoord divides by w = 2, turning (8,21,33) into (4,10.5,16.5).
    ExpectNear(CVector(4, 10.5f, 16.5f), p, "TransformCoord");
    CVector n(1, 2, 3);
    n.TransformNormal(&m);
    // TransformNormal ignores the translation row and w, leaving only the rotation: (-2,1,3).
    ExpectNear(CVector(-2, 1, 3), n, "TransformNormal");
    CVector4 h;
    const CVector v(1, 2, 3);
    EXPECT_EQ(&h, CVector::Transform(&h, &v, &m));
    ExpectNear(CVector4(8, 21, 33, 2), h, "Transform");
    const CVector2 v2(1, 2);
    EXPECT_EQ(&h, CVector2::Transform(&h, &v2, &m));
    // A 2D vector is treated as z = 0 and w = 1, so z is just the translation, 30.
    ExpectNear(CVector4(8, 21, 30, 2), h, "2D Transform");
    CVector2 c2;
    c2.TransformCoord(&v2, &m);
    ExpectNear(CVector2(4, 10.5f), c2, "2D TransformCoord");
    c2.TransformNormal(&v2, &m);
    ExpectNear(CVector2(-2, 1), c2, "2D TransformNormal");
    CVector4 w(1, 2, 3, 0.5f);
    w.Transform(&m);
    // Here w = 0.5 scales the translation: x = -2 + 10*0.5 = 3, and w = 2*0.5 = 1.
    ExpectNear(CVector4(3, 11, 18, 1), w, "4D Transform");
}
}
