#include <gtest/gtest.h>

#include <vector>

#include "render/References.h"

namespace references_test {

class ReferencesTest : public testing::Test {
protected:
    void TearDown() override { References::ClearLabels(); }
    int a = 1, b = 2, c = 3;
};

// Labels are appended: a look-up answers the first registration, deleting it
// uncovers the second; the types keep separate lists.
TEST_F(ReferencesTest, TheFirstOfTwoRegistrationsAnswersUntilDeleted) {
    References::AddLabel("Goal", References::REF_ENTITY, &a);
    References::AddLabel("Goal", References::REF_ENTITY, &b);
    References::AddLabel("Goal", References::REF_MESH, &c);
    EXPECT_EQ(References::ResolveReference("Goal", References::REF_ENTITY), &a);
    EXPECT_EQ(References::ResolveReference("Goal", References::REF_MESH), &c);
    EXPECT_EQ(References::ResolveReference("goal", References::REF_ENTITY), nullptr);
    EXPECT_TRUE(References::DeleteLabel("Goal", References::REF_ENTITY));
    EXPECT_EQ(References::ResolveReference("Goal", References::REF_ENTITY), &b);
    EXPECT_TRUE(References::DeleteLabel("Goal", References::REF_ENTITY));
    EXPECT_FALSE(References::DeleteLabel("Goal", References::REF_ENTITY));
    EXPECT_EQ(References::Count(), 1);
}

// An owner takes back its own registration, not another's of the label.
TEST_F(ReferencesTest, DeletingByAddressLeavesTheOtherRegistration) {
    References::AddLabel("Node", References::REF_RENDER_NODE, &a);
    References::AddLabel("Node", References::REF_RENDER_NODE, &b);
    EXPECT_TRUE(References::DeleteLabelToAddress("Node", References::REF_RENDER_NODE, &b));
    EXPECT_FALSE(References::DeleteLabelToAddress("Node", References::REF_RENDER_NODE, &c));
    EXPECT_EQ(References::ResolveReference("Node", References::REF_RENDER_NODE), &a);
    EXPECT_EQ(References::Count(), 1);
}

// A null label finds and registers nothing (before, the look-up compared
// text with a null pointer).
TEST_F(ReferencesTest, ANullLabelResolvesToNull) {
    References::AddLabel(nullptr, References::REF_ENTITY, &a);
    EXPECT_EQ(References::Count(), 0);
    References::AddLabel("", References::REF_ENTITY, &b);
    EXPECT_EQ(References::ResolvePossiblyNullReference(nullptr, References::REF_ENTITY), nullptr);
    EXPECT_EQ(References::ResolveReference(nullptr, References::REF_ENTITY), nullptr);
    EXPECT_FALSE(References::DeleteLabel(nullptr, References::REF_ENTITY));
}

// The loop that frees every locator: the first entry, then its removal,
// until none is left; an empty list answers null and removes nothing.
TEST_F(ReferencesTest, GetFirstAndClearFirstLabelEmptyAType) {
    References::AddLabel("L1", References::REF_LOCATOR, &a);
    References::AddLabel("L2", References::REF_LOCATOR, &b);
    References::AddLabel("Kept", References::REF_VOLUME, &c);
    std::vector<void*> freed;
    while (void* first = References::GetFirst(References::REF_LOCATOR)) {
        freed.push_back(first);
        References::ClearFirstLabel(References::REF_LOCATOR);
    }
    EXPECT_EQ(freed, (std::vector<void*>{&a, &b}));
    References::ClearFirstLabel(References::REF_LOCATOR);
    EXPECT_EQ(References::GetFirst(References::REF_VOLUME), &c);
    EXPECT_EQ(References::Count(), 1);
}

TEST(PrivateReferencesTest, AppendsAnswersTheFirstAndRemovesByAddress) {
    int a = 1, b = 2;
    PrivateReferences refs;
    refs.AddLabel("star", &a);
    refs.AddLabel("star", &b);
    refs.AddLabel(nullptr, &b);
    EXPECT_EQ(refs.Count(), 2);
    EXPECT_EQ(refs.ResolveReference("star"), &a);
    EXPECT_EQ(refs.ResolveReference(nullptr), nullptr);
    refs.RemoveLabelToAddress(&a);
    EXPECT_EQ(refs.ResolveReference("star"), &b);
    refs.RemoveLabelToAddress(&a);
    EXPECT_EQ(refs.Count(), 1);
    refs.ClearLabels();
    EXPECT_EQ(refs.ResolveReference("star"), nullptr);
}

}  // namespace references_test
