/*
 * Checks that a new CRefCounter starts at 1, that AddRef returns the count before it rises and
 * Release the count after it falls, and that Release deletes the object at 0.
 */
#include "CRefCounter.h"

#include <gtest/gtest.h>

using Quendral::Kernal::CRefCounter;

namespace
{
class CCounted : public CRefCounter
{
public:
    explicit CCounted(bool* destroyed) : m_Destroyed(destroyed) {}
    ~CCounted() override { *m_Destroyed = true; }

private:
    bool* m_Destroyed;
};
}

TEST(CRefCounter, CountsAndDestroysAtZero)
{
    bool destroyed = false;
    CCounted* object = new CCounted(&destroyed);
    EXPECT_EQ(object->GetRefCount(), 1u);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->GetRefCount(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(destroyed);
}
