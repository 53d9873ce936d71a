/*
 * Checks that a transform's world matrix and position stay right while its parents move, turn,
 * scale or are swapped. One test compares the matrix the engine returns with one rebuilt from
 * local values along the parent chain, after each of a series of changes. Another reuses one child
 * under short-lived parents, and the last works through a small parent and child case by hand.
 * Reads before a change matter here, because they give the engine a chance to keep a result that
 * the change must then make invalid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>

#include "engine/GameObject.h"
#include "testing/HeadlessEngine.h"

namespace {

using ghost::GameObject;
using ghost::Mat4;
using ghost::Vec3;

// The world matrix as the parent chain gives it, made afresh: what the kept one must equal bit
// for bit.
Mat4 chainMatrix(const GameObject& object) {
    // Works up to the root by recursion and multiplies on the way back, parent on the left, so a
    // child's local values are applied before those of its parents. An object without a parent is
    // its own local matrix.
    const ghost::Transform& t = object.transform();
    Mat4 local = Mat4::trs(t.localPosition(), t.localEulerAngles(), t.localScale());
    return object.parent() ? chainMatrix(*object.parent()) * local : local;
}

bool sameBits(const Mat4& a, const Mat4& b) {
    // No tolerance is allowed, so the engine has to reach the same rounding as chainMatrix and not
    // merely a close value.
    return std::equal(std::begin(a.m), std::end(a.m), std::begin(b.m));
}

// Root, middle and leaf form one line of parents, and other stands apart as a second parent for
// middle. The engine creates the objects; these are plain pointers to them.
struct Chain {
    GameObject* root;
    GameObject* middle;
    GameObject* leaf;
    GameObject* other;
};

struct Change {
    const char* what;
    std::function<void(Chain&)> apply;
};

TEST(Transform, KeptWorldMatrixFollowsEveryChangeUpTheChain) {
    // The changes build on each other and their order matters: middle goes under other, then to no
    // parent, then back under root, and the leaf below it has to follow each time.
    const std::array<Change, 9> changes{{
        {"root moves",
         [](Chain& c) {
             c.root->transform().setLocalPosition({3, 1, -2});
         }},
        {"root turns",
         [](Chain& c) {
             c.root->transform().setLocalEulerAngles({10, 45, 5});
         }},
        {"middle scales",
         [](Chain& c) {
             c.middle->transform().setLocalScale({2, 1, 0.5f});
         }},
        {"middle rotates",
         [](Chain& c) {
             c.middle->transform().rotate({0, 30, 0});
         }},
        {"leaf placed in the world",
         [](Chain& c) {
             c.leaf->transform().setPosition({-4, 0, 7});
         }},
        {"leaf turned in the world",
         [](Chain& c) {
             c.leaf->transform().setEulerAngles({0, 200, 0});
         }},
        {"middle moves under another parent", [](Chain& c) { c.middle->setParent(c.other, false); }},
        {"middle leaves its parent", [](Chain& c) { c.middle->setParent(nullptr, true); }},
        {"middle returns under the root", [](Chain& c) { c.middle->setParent(c.root, true); }},
    }};
    ghost::testing::HeadlessEngine h;
    auto& engine = h.engine();
    // Middle and leaf start as null because each needs the object above it to exist before it can
    // be created.
    Chain c{&engine.createObject("root"), nullptr, nullptr, &engine.createObject("other")};
    c.middle = &engine.createObject("middle", c.root);
    c.leaf = &engine.createObject("leaf", c.middle);
    c.other->transform().setLocalPosition({-8, 0, 8});
    c.other->transform().setLocalEulerAngles({0, -60, 0});
    c.middle->transform().setLocalPosition({1, 0, 2});
    c.leaf->transform().setLocalPosition({0, 0.5f, 1});
    for (const Change& change : changes) {
        // Read first, so that a stale kept matrix would be what the next read returns.
        (void)c.leaf->transform().localToWorld();
        change.apply(c);
        // Checks the whole set and not just the changed object, so a change that wrongly reaches
        // an unrelated object is caught too.
        for (GameObject* o : {c.root, c.middle, c.leaf, c.other}) {
            EXPECT_TRUE(sameBits(o->transform().localToWorld(), chainMatrix(*o)))
                << change.what << ": " << o->name();
            const Vec3 local = o->transform().localPosition();
            // A local position is expressed in the parent's space, so it goes through the parent's
            // matrix; for a root it is already the world position.
            const Vec3 expected = o->parent() ? chainMatrix(*o->parent()).transformPoint(local) : local;
            const Vec3 p = o->transform().position();
            EXPECT_EQ(p.x, expected.x) << change.what << ": " << o->name();
            EXPECT_EQ(p.z, expected.z) << change.what << ": " << o->name();
        }
    }
}

TEST(Transform, ANewParentAtAFreedParentsAddressIsNotTakenForIt) {
    ghost::testing::HeadlessEngine h;
    auto& engine = h.engine();
    GameObject& child = engine.createObject("child");
    child.transform().setLocalPosition({0, 0, 1});
    // Each round frees a parent and makes another, which may land at the same address. The
    // expected x runs 0, 10, 20, 30, so a kept matrix recognised by parent address alone would
    // show the previous round's value.
    for (int round = 0; round < 4; ++round) {
        GameObject& parent = engine.createObject("parent");
        parent.transform().setLocalPosition({static_cast<float>(round) * 10.0f, 0, 0});
        child.setParent(&parent, false);
        EXPECT_FLOAT_EQ(child.transform().position().x, static_cast<float>(round) * 10.0f) << round;
        // Detached before the parent is destroyed, so that the child can be used again in the next
        // round.
        child.setParent(nullptr, false);
        engine.destroy(parent);
        h.step();
    }
}

TEST(Transform, ChildFollowsParentAndReparentingKeepsTheWorldPlace) {
    ghost::testing::HeadlessEngine h;
    ghost::GameObject& parent = h.engine().createObject("parent");
    parent.transform().setLocalPosition({10, 0, 0});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    ghost::GameObject& child = h.engine().createObject("child", &parent);
    child.transform().setLocalPosition({0, 0, 1});
    const ghost::Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 11.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    EXPECT_NEAR(child.transform().eulerAngles().y, 90.0f, 1e-5f);

    // With true the world place is kept, so the local values take over the world ones: x = 11 and
    // yaw = 90.
    child.setParent(nullptr, true);
    EXPECT_NEAR(child.transform().localPosition().x, 11.0f, 1e-5f);
    EXPECT_NEAR(child.transform().localEulerAngles().y, 90.0f, 1e-5f);

    child.transform().setPosition({0, 0, 0});
    child.transform().lookAt({0, 0, -5});
    const ghost::Vec3 f = child.transform().forward();
    EXPECT_NEAR(f.z, -1.0f, 1e-5f);
    EXPECT_NEAR(f.x, 0.0f, 1e-5f);

    // A parent cycle is refused.
    parent.setParent(&child, false);
    // Refused, since the parent is by now a child of this object.
    child.setParent(&parent, false);
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_EQ(h.log().count("cannot become a child of its own descendant"), 1u);
}

} // namespace
