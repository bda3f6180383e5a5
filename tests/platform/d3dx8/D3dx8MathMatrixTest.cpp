/*
 * Checks the D3DX matrix functions against hand-computed results. It covers the translation,
 * rotation, view, projection, reflection and transpose builders, multiplication order with aliased
 * operands, and inverse and determinant, singular input included. It also covers quaternion, axis
 * and yaw-pitch-roll rotations against one another, transformations about centres, shadow
 * projection, and the identity test and operators. Every comparison goes through D3dx8MathExpect's
 * per-component tolerance with a case name for the message. Matrices follow the row-vector
 * convention: a point multiplies on the left, translation sits in the fourth row, and A * B
 * applies A first.
 */
#include "D3dx8MathExpect.h"

#include <functional>
#include <string.h>

using D3dx8MathExpect::Matrix;

namespace
{
const float kHalfPi = D3DX_PI / 2.0f;

// Returns identity by value so cases can scale or compare it inline.
D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Each case builds into a prefilled matrix and names itself in failure messages.
struct BuilderCase
{
    const char* name;
    std::function<void(D3DXMATRIX*)> build;
    D3DXMATRIX expected;
};

TEST(D3dx8MathMatrixTest, BuildersGiveTheDocumentedMatrices)
{
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 eyeFront(0.0f, 0.0f, -4.0f);
    const D3DXVECTOR3 eyeBack(0.0f, 0.0f, 4.0f);
    const D3DXVECTOR3 longZ(0.0f, 0.0f, 2.0f);
    const D3DXPLANE floor(0.0f, 1.0f, 0.0f, 0.0f);
    const D3DXPLANE yIsOne(0.0f, 2.0f, 0.0f, -2.0f);
    // Expected values follow the row-vector formulas. PerspectiveFovLH with fov pi/2, aspect 2,
    // near 1 and far 11 gives y scale cot(pi/4) = 1, x scale 1 / 2 = 0.5, far / (far - near) = 1.1
    // and -near * far / (far - near) = -1.1. The plane (0, 2, 0, -2) is normalised to y = 1 before
    // reflecting, which puts 2 in _42.
    const BuilderCase cases[] = {
        {"Translation", [](D3DXMATRIX* m) { D3DXMatrixTranslation(m, 1, 2, 3); },
         D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1)},
        {"Scaling", [](D3DXMATRIX* m) { D3DXMatrixScaling(m, 2, 3, 4); },
         D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1)},
        {"RotationX", [](D3DXMATRIX* m) { D3DXMatrixRotationX(m, kHalfPi); },
         D3DXMATRIX(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1)},
        {"RotationY", [](D3DXMATRIX* m) { D3DXMatrixRotationY(m, kHalfPi); },
         D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1)},
        {"RotationZ", [](D3DXMATRIX* m) { D3DXMatrixRotationZ(m, kHalfPi); },
         D3DXMATRIX(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"RotationAxis normalises the axis", [&](D3DXMATRIX* m) { D3DXMatrixRotationAxis(m, &longZ, kHalfPi); },
         D3DXMATRIX(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"YawPitchRoll with yaw only", [](D3DXMATRIX* m) { D3DXMatrixRotationYawPitchRoll(m, kHalfPi, 0, 0); },
         D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1)},
        {"LookAtLH", [&](D3DXMATRIX* m) { D3DXMatrixLookAtLH(m, &eyeFront, &origin, &up); },
         D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 4, 1)},
        {"LookAtRH", [&](D3DXMATRIX* m) { D3DXMatrixLookAtRH(m, &eyeBack, &origin, &up); },
         D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -4, 1)},
        {"LookAtLH from behind", [&](D3DXMATRIX* m) { D3DXMatrixLookAtLH(m, &eyeBack, &origin, &up); },
         D3DXMATRIX(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 4, 1)},
        {"PerspectiveFovLH", [](D3DXMATRIX* m) { D3DXMatrixPerspectiveFovLH(m, kHalfPi, 2, 1, 11); },
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0)},
        {"PerspectiveFovRH", [](D3DXMATRIX* m) { D3DXMatrixPerspectiveFovRH(m, kHalfPi, 2, 1, 11); },
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.1f, -1, 0, 0, -1.1f, 0)},
        {"PerspectiveLH", [](D3DXMATRIX* m) { D3DXMatrixPerspectiveLH(m, 2, 4, 1, 2); },
         D3DXMATRIX(1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 2, 1, 0, 0, -2, 0)},
        {"PerspectiveRH", [](D3DXMATRIX* m) { D3DXMatrixPerspectiveRH(m, 2, 4, 1, 2); },
         D3DXMATRIX(1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -2, -1, 0, 0, -2, 0)},
        {"PerspectiveOffCenterLH", [](D3DXMATRIX* m) { D3DXMatrixPerspectiveOffCenterLH(m, 0, 2, 0, 4, 1, 2); },
         D3DXMATRIX(1, 0, 0, 0, 0, 0.5f, 0, 0, -1, -1, 2, 1, 0, 0, -2, 0)},
        {"PerspectiveOffCenterRH", [](D3DXMATRIX* m) { D3DXMatrixPerspectiveOffCenterRH(m, 0, 2, 0, 4, 1, 2); },
         D3DXMATRIX(1, 0, 0, 0, 0, 0.5f, 0, 0, 1, 1, -2, -1, 0, 0, -2, 0)},
        {"OrthoLH", [](D3DXMATRIX* m) { D3DXMatrixOrthoLH(m, 4, 2, 1, 3); },
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1)},
        {"OrthoRH", [](D3DXMATRIX* m) { D3DXMatrixOrthoRH(m, 4, 2, 1, 3); },
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, 0, 0, -0.5f, 1)},
        {"OrthoOffCenterLH", [](D3DXMATRIX* m) { D3DXMatrixOrthoOffCenterLH(m, 0, 4, 0, 2, 0, 1); },
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1)},
        {"OrthoOffCenterRH", [](D3DXMATRIX* m) { D3DXMatrixOrthoOffCenterRH(m, 0, 4, 0, 2, 0, 1); },
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1)},
        {"Reflect in y = 0", [&](D3DXMATRIX* m) { D3DXMatrixReflect(m, &floor); },
         D3DXMATRIX(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"Reflect in y = 1, plane not normalised", [&](D3DXMATRIX* m) { D3DXMatrixReflect(m, &yIsOne); },
         D3DXMATRIX(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1)},
        {"Transpose", [](D3DXMATRIX* m) {
             // t is transposed into the output, so every one of m's prefilled values must be
             // replaced.
             D3DXMATRIX t(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
             D3DXMatrixTranspose(m, &t);
         },
         D3DXMATRIX(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16)},
    };
    for (const BuilderCase& c : cases)
    {
        // Starting from 7 times identity means any element a builder leaves unwritten fails the
        // comparison.
        D3DXMATRIX m(Identity() * 7.0f);
        c.build(&m);
        Matrix(c.expected, m, c.name);
    }
}

TEST(D3dx8MathMatrixTest, MultiplyAppliesTheLeftOperandFirstAndMayAlias)
{
    D3DXMATRIX t;
    D3DXMATRIX s;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 2, 2);
    D3DXMATRIX ts;
    // Translating by (1, 2, 3) and then scaling by 2 doubles the translation row to (2, 4, 6).
    D3DXMatrixMultiply(&ts, &t, &s);
    Matrix(D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1), ts, "translate then scale");

    D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX b(Identity());
    b._12 = 1.0f; // column 2 += column 1
    D3DXMATRIX expected(1, 3, 3, 4, 5, 11, 7, 8, 9, 19, 11, 12, 13, 27, 15, 16);
    D3DXMATRIX aliasLeft(a);
    // Out aliasing either input must give the same product as separate storage.
    D3DXMatrixMultiply(&aliasLeft, &aliasLeft, &b);
    Matrix(expected, aliasLeft, "out is the left operand");
    D3DXMATRIX aliasRight(b);
    D3DXMatrixMultiply(&aliasRight, &a, &aliasRight);
    Matrix(expected, aliasRight, "out is the right operand");
    Matrix(expected, a * b, "operator");
}

struct InverseCase
{
    const char* name;
    D3DXMATRIX m;
    float determinant;
    D3DXMATRIX inverse;
};

TEST(D3dx8MathMatrixTest, InverseAndDeterminant)
{
    // The diagonal case inverts each entry, and its determinant is 2 * 4 * 8 = 64; the row swap
    // has determinant -1 and is its own inverse.
    const InverseCase cases[] = {
        {"diagonal", D3DXMATRIX(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1), 64.0f,
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1)},
        {"translation", D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1), 1.0f,
         D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1)},
        {"row swap", D3DXMATRIX(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1.0f,
         D3DXMATRIX(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"full", D3DXMATRIX(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2), 72.0f,
         D3DXMATRIX(-1.0f / 6, 1.0f / 18, -1.0f / 18, 1.0f / 3, -5.0f / 6, 5.0f / 18, 2.0f / 9, -1.0f / 3, 1.0f / 6,
                    5.0f / 18, -5.0f / 18, -1.0f / 3, 7.0f / 12, -13.0f / 36, 1.0f / 9, 1.0f / 3)},
    };
    for (const InverseCase& c : cases)
    {
        // An absolute 1e-4 tolerance is used here because the determinants reach 72.
        EXPECT_NEAR(c.determinant, D3DXMatrixfDeterminant(&c.m), 1e-4f) << c.name;
        D3DXMATRIX inv;
        float det = 0.0f;
        // On success the out pointer itself is returned.
        EXPECT_EQ(&inv, D3DXMatrixInverse(&inv, &det, &c.m)) << c.name;
        EXPECT_NEAR(c.determinant, det, 1e-4f) << c.name;
        Matrix(c.inverse, inv, c.name);
        // Multiplying back to identity checks the inverse independently of the listed values.
        Matrix(Identity(), c.m * inv, c.name);
        D3DXMATRIX inPlace(c.m);
        // A null determinant pointer is accepted, and the output may alias the input.
        D3DXMatrixInverse(&inPlace, NULL, &inPlace);
        Matrix(c.inverse, inPlace, c.name);
    }
}

TEST(D3dx8MathMatrixTest, SingularInverseFailsAndLeavesTheOutputAlone)
{
    // The second row is twice the first, so the determinant is 0.
    D3DXMATRIX singular(1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMATRIX out(Identity() * 3.0f);
    D3DXMATRIX before(out);
    // det and out are preset to other values, so the checks show that det is written as 0 while
    // out keeps every byte.
    float det = 5.0f;
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&out, &det, &singular));
    EXPECT_EQ(0.0f, det);
    EXPECT_EQ(0, memcmp(&before, &out, sizeof(out)));
}

TEST(D3dx8MathMatrixTest, QuaternionAndAxisRotationsAgreeWithTheAxisMatrices)
{
    // The axis has length 3, not 1, so both paths must normalise it; the angles include a negative
    // one and one past pi / 2.
    const D3DXVECTOR3 axis(1.0f, 2.0f, -2.0f);
    for (float angle : {0.3f, 1.7f, -2.5f})
    {
        D3DXQUATERNION q;
        D3DXQuaternionRotationAxis(&q, &axis, angle);
        D3DXMATRIX fromQuaternion;
        D3DXMATRIX fromAxis;
        D3DXMatrixRotationQuaternion(&fromQuaternion, &q);
        D3DXMatrixRotationAxis(&fromAxis, &axis, angle);
        Matrix(fromAxis, fromQuaternion, "axis against quaternion");
    }
    // Yaw, pitch and roll: roll about Z first, then pitch about X, then yaw about Y.
    D3DXMATRIX rx, ry, rz, ypr;
    D3DXMatrixRotationX(&rx, 0.4f);
    D3DXMatrixRotationY(&ry, -1.1f);
    D3DXMatrixRotationZ(&rz, 0.7f);
    D3DXMatrixRotationYawPitchRoll(&ypr, -1.1f, 0.4f, 0.7f);
    // With row vectors the leftmost factor acts first, hence the product rz * rx * ry.
    Matrix(rz * rx * ry, ypr, "yaw pitch roll");
}

TEST(D3dx8MathMatrixTest, TransformationComposesAboutTheCentres)
{
    // Scale by 2 about (1, 0, 0), rotate 90 degrees about Z around (0, 1, 0), move by (0, 0, 5).
    const D3DXVECTOR3 scalingCentre(1, 0, 0);
    const D3DXVECTOR3 scaling(2, 2, 2);
    const D3DXVECTOR3 rotationCentre(0, 1, 0);
    const D3DXVECTOR3 translation(0, 0, 5);
    const D3DXVECTOR3 zAxis(0, 0, 1);
    D3DXQUATERNION rotation;
    D3DXQuaternionRotationAxis(&rotation, &zAxis, kHalfPi);
    D3DXMATRIX m;
    // No scaling rotation is given, so scaling acts along the plain axes.
    D3DXMatrixTransformation(&m, &scalingCentre, NULL, &scaling, &rotationCentre, &rotation, &translation);
    // (2, 0, 0): scaled about (1,0,0) to (3, 0, 0); relative to (0,1,0) it is (3,-1,0), rotated (1, 3, 0),
    // back (1, 4, 0), moved (1, 4, 5).
    D3DXVECTOR3 p(2, 0, 0);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    D3dx8MathExpect::Floats(D3DXVECTOR3(1, 4, 5), out, 3, "Transformation");

    D3DXMATRIX nothing;
    // All-null arguments give the identity matrix.
    D3DXMatrixTransformation(&nothing, NULL, NULL, NULL, NULL, NULL, NULL);
    Matrix(Identity(), nothing, "all null");

    // A scaling rotated by 90 degrees about Z scales along y what was asked along x.
    const D3DXVECTOR3 alongX(3, 1, 1);
    D3DXMATRIX rotatedScaling;
    D3DXMatrixTransformation(&rotatedScaling, NULL, &rotation, &alongX, NULL, NULL, NULL);
    Matrix(D3DXMATRIX(1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), rotatedScaling, "scaling rotation");

    D3DXMATRIX affine;
    // This form takes a scale factor with no centre, so (1, 0, 0) is scaled about the origin
    // before the rotation about rotationCentre.
    D3DXMatrixAffineTransformation(&affine, 2.0f, &rotationCentre, &rotation, &translation);
    // (1, 0, 0) scaled (2, 0, 0); relative (2, -1, 0), rotated (1, 2, 0), back (1, 3, 0), moved (1, 3, 5).
    D3DXVECTOR3 q(1, 0, 0);
    D3DXVec3TransformCoord(&out, &q, &affine);
    D3dx8MathExpect::Floats(D3DXVECTOR3(1, 3, 5), out, 3, "AffineTransformation");
}

TEST(D3dx8MathMatrixTest, ShadowFlattensOntoThePlaneFromTheLight)
{
    const D3DXPLANE floor(0, 2, 0, 0); // y = 0, not normalised
    struct Case
    {
        const char* name;
        D3DXVECTOR4 light;
        D3DXVECTOR3 point;
        D3DXVECTOR3 shadow;
    };
    // Each expected shadow lies on the ray from the light through the point. From (0, 10, 0)
    // through (1, 5, 0), y falls 10 while x grows 2, meeting y = 0 at (2, 0, 0). A w of 0 makes
    // the light a direction, so (1, 1, 0, 0) moves (3, 4, 5) back by 4 along it to (-1, 0, 5).
    const Case cases[] = {
        {"point light", D3DXVECTOR4(0, 10, 0, 1), D3DXVECTOR3(1, 5, 0), D3DXVECTOR3(2, 0, 0)},
        {"point light off axis", D3DXVECTOR4(4, 8, 0, 1), D3DXVECTOR3(4, 4, 2), D3DXVECTOR3(4, 0, 4)},
        {"directional light", D3DXVECTOR4(0, 1, 0, 0), D3DXVECTOR3(3, 4, 5), D3DXVECTOR3(3, 0, 5)},
        {"slanted light", D3DXVECTOR4(1, 1, 0, 0), D3DXVECTOR3(3, 4, 5), D3DXVECTOR3(-1, 0, 5)},
    };
    for (const Case& c : cases)
    {
        D3DXMATRIX m;
        D3DXMatrixShadow(&m, &c.light, &floor);
        D3DXVECTOR4 h;
        D3DXVec3Transform(&h, &c.point, &m);
        EXPECT_GT(h.w, 0.0f) << c.name; // stays in front of the camera's clipping
        // The projected point is homogeneous, so dividing by w gives its position on the plane.
        D3DXVECTOR3 out(h.x / h.w, h.y / h.w, h.z / h.w);
        D3dx8MathExpect::Floats(c.shadow, out, 3, c.name);
    }
}

TEST(D3dx8MathMatrixTest, IdentityTestsAndOperators)
{
    D3DXMATRIX m(Identity());
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
    // -0.0f compares equal to 0, so a negative zero still counts as identity.
    m._12 = -0.0f;
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
    // A difference of 1e-4 on the diagonal is enough to fail the test.
    m._44 = 1.0001f;
    EXPECT_FALSE(D3DXMatrixIsIdentity(&m));
    D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Both the call operator and m index from zero as (row, column): row 1 holds 5 to 8, so column
    // 2 is 7.
    EXPECT_EQ(7.0f, a(1, 2));
    EXPECT_EQ(13.0f, a.m[3][0]);
    // Exact equality holds because every entry is an integer or a half, which float represents
    // exactly.
    EXPECT_TRUE(a + a == a * 2.0f);
    EXPECT_TRUE(a - a == a * 0.0f);
    EXPECT_TRUE(a / 2.0f == a * 0.5f);
}
}
