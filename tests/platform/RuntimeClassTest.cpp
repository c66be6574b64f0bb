/*
 * Exercises the runtime class records that the macros attach to CObject descendants: lookup by
 * name, creation through a record, and descent tests. Two serialisable classes, circle derived
 * from shape, stand beside a dynamic one that shares just their root, so the lookups and kind
 * checks have both matching and failing partners.
 */
#include "platform/RuntimeClass.h"

#include <gtest/gtest.h>

#include <memory>

class CTestShape : public CObject {
    DECLARE_SERIAL(CTestShape)
};
IMPLEMENT_SERIAL(CTestShape, CObject, 0)

class CTestCircle : public CTestShape {
    DECLARE_SERIAL(CTestCircle)
};
IMPLEMENT_SERIAL(CTestCircle, CTestShape, 0)

class CTestView : public CObject {
    DECLARE_DYNAMIC(CTestView)
};
IMPLEMENT_DYNAMIC(CTestView, CObject)

TEST(RuntimeClassTest, ClassesAreFoundByNameAndCreated)
{
    EXPECT_EQ(CRuntimeClass::FromName("CTestCircle"), RUNTIME_CLASS(CTestCircle));
    EXPECT_EQ(CRuntimeClass::FromName("CTestView"), nullptr);   // not serialisable, not registered
    // One letter short of a registered name: a lookup that matched prefixes would fail here.
    EXPECT_EQ(CRuntimeClass::FromName("CTestCircl"), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CTestView)->CreateObject(), nullptr);

    // A second registration, by the application's explicit list, changes nothing.
    AfxRegisterClass(RUNTIME_CLASS(CTestCircle));
    EXPECT_EQ(CRuntimeClass::FromName("CTestCircle"), RUNTIME_CLASS(CTestCircle));

    // CreateObject returns an object the caller owns, so the unique_ptr frees it even when an
    // assertion below leaves the test early.
    std::unique_ptr<CObject> created(CRuntimeClass::FromName("CTestCircle")->CreateObject());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetRuntimeClass(), RUNTIME_CLASS(CTestCircle));
    EXPECT_NE(dynamic_cast<CTestCircle*>(created.get()), nullptr);
}

TEST(RuntimeClassTest, KindFollowsTheBaseClassChain)
{
    const CTestCircle circle;
    const CTestShape shape;
    const CTestView view;
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CTestCircle)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CTestShape)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(shape.IsKindOf(RUNTIME_CLASS(CTestCircle)));
    EXPECT_FALSE(view.IsKindOf(RUNTIME_CLASS(CTestShape)));
    EXPECT_TRUE(circle.IsSerializable());
    EXPECT_FALSE(view.IsSerializable());
    EXPECT_STREQ(circle.GetRuntimeClass()->m_lpszClassName, "CTestCircle");
    EXPECT_EQ(circle.GetRuntimeClass()->m_wSchema, 0u);
}
