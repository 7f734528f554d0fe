// The exact overlap tests of spheres, capsules and boxes against Bullet's GJK on the same shapes:
// touching, just apart, just inside, rotated and contained.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/overlap.h"

namespace campus::physics_detail {
namespace {

// Places pairs of shapes at known distances and checks that the exact test, the same test with the
// shapes swapped, and GJK all give the answer written in the table. Small builder functions turn
// sizes, position and rotation into a PlacedShape; the table names each pair and says whether it
// overlaps, and one parameterized test runs every row. The meaning of the size vector depends on
// the kind: a radius, a radius with a half length, or half extents. A final test covers pairs for
// which the exact test gives no answer.
PlacedShape Sphere(float r, glm::vec3 at) {
  PlacedShape s;
  s.kind = ShapeKind::Sphere;
  s.v.x = r;
  s.pos = at;
  return s;
}

// A capsule of radius r whose segment has half length h along `axis`, turned by `degrees` about Z.
PlacedShape Capsule(float r, float h, glm::vec3 at, int axis = 1, float degrees = 0) {
  PlacedShape s;
  s.kind = ShapeKind::Capsule;
  // The half length leaves out the round caps, so the whole capsule is 2 × (h + r) long. With r =
  // 0.5 and h = 1 it reaches 1.5 from its centre.
  s.v = {r, h, 0};
  s.axis = axis;
  s.pos = at;
  // A turn of 90 degrees about Z lays a capsule that stood along y down along x.
  s.rot = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
  return s;
}

PlacedShape Box(glm::vec3 half, glm::vec3 at, float degrees = 0, glm::vec3 about = {0, 1, 0}) {
  PlacedShape s;
  s.kind = ShapeKind::Box;
  s.v = half;
  s.pos = at;
  // angleAxis expects a unit axis, and callers pass ones such as {1, 1, 0}, so it is normalized
  // here. A zero axis must not be passed.
  s.rot = glm::angleAxis(glm::radians(degrees), glm::normalize(about));
  return s;
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct OverlapCase {
  const char* name;
  PlacedShape a, b;
  bool overlap;
};

class ExactOverlapTest : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(ExactOverlapTest, AgreesWithGjk) {
  const OverlapCase& c = GetParam();
  std::optional<bool> exact = ExactOverlap(c.a, c.b);
  // An empty result means that the exact test does not handle the pair, which is different from
  // "apart". It must stop the test before the value is read.
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(*exact, c.overlap);
  EXPECT_EQ(GjkOverlap(c.a, c.b), c.overlap) << "GJK on the same shapes";
  // The two kinds are often different, so swapping them shows that the answer does not depend on
  // which shape comes first.
  std::optional<bool> swapped = ExactOverlap(c.b, c.a);
  ASSERT_TRUE(swapped.has_value());
  EXPECT_EQ(*swapped, c.overlap) << "either order";
}

// A box's skin (0.04 here) rounds its edges and corners: a sphere reaching a corner's diagonal
// must pass the skin's rounding, not the sharp corner.
const float kSkin = 0.04f;

// Exact contact counts as overlap; most other rows sit about 0.01 either side of the limit.
// Capsules end to end meet at 2 × (1 + 0.4) = 2.8, so 2.81 is apart. The box turned by 45 degrees
// reaches 0.96 × √2 + 0.04, about 1.40, so a sphere of 0.5 meets it near 1.90, between 1.88 and
// 1.92. The thin box has a half height of 0.01, less than the skin, and must not grow to the
// skin's size: contact is at 0.51, so 0.505 overlaps and 0.52 does not.
INSTANTIATE_TEST_SUITE_P(
    Table, ExactOverlapTest,
    ::testing::Values(
        OverlapCase{"spheres_apart", Sphere(1, {0, 0, 0}), Sphere(1, {2.01f, 0, 0}), false},
        OverlapCase{"spheres_touching", Sphere(1, {0, 0, 0}), Sphere(1, {2, 0, 0}), true},
        OverlapCase{"sphere_capsule_touching", Sphere(0.5f, {1, 0.5f, 0}), Capsule(0.5f, 1, {0, 0, 0}), true},
        OverlapCase{"sphere_box_touching", Sphere(0.5f, {0, 1.5f, 0}), Box({1, 1, 1}, {0, 0, 0}), true},
        OverlapCase{"spheres_just_in", Sphere(1, {0, 0, 0}), Sphere(1, {1.99f, 0, 0}), true},
        OverlapCase{"sphere_inside_sphere", Sphere(3, {0, 0, 0}), Sphere(0.5f, {1, 1, 0}), true},
        OverlapCase{"sphere_capsule_side_in", Sphere(0.5f, {0.99f, 0.5f, 0}), Capsule(0.5f, 1, {0, 0, 0}), true},
        OverlapCase{"sphere_capsule_side_apart", Sphere(0.5f, {1.01f, 0.5f, 0}), Capsule(0.5f, 1, {0, 0, 0}), false},
        OverlapCase{"sphere_capsule_cap_in", Sphere(0.5f, {0, 1.99f, 0}), Capsule(0.5f, 1, {0, 0, 0}), true},
        OverlapCase{"sphere_capsule_cap_apart", Sphere(0.5f, {0.3f, 2.f, 0}), Capsule(0.5f, 1, {0, 0, 0}), false},
        OverlapCase{"sphere_rotated_capsule_in", Sphere(0.5f, {1.6f, 0.f, 0}), Capsule(0.5f, 1, {0, 0, 0}, 1, 90), true},
        OverlapCase{"sphere_rotated_capsule_apart", Sphere(0.5f, {0, 1.02f, 0}), Capsule(0.5f, 1, {0, 0, 0}, 1, 90), false},
        OverlapCase{"sphere_in_capsule", Sphere(0.1f, {0, 0.7f, 0}), Capsule(0.5f, 1, {0, 0, 0}), true},
        OverlapCase{"capsules_parallel_in", Capsule(0.4f, 0.5f, {0, 0, 0}), Capsule(0.4f, 0.5f, {0.79f, 0.3f, 0}), true},
        OverlapCase{"capsules_parallel_apart", Capsule(0.4f, 0.5f, {0, 0, 0}), Capsule(0.4f, 0.5f, {0.81f, 0.3f, 0}), false},
        OverlapCase{"capsules_crossed_in", Capsule(0.4f, 2, {0, 0, 0}), Capsule(0.4f, 2, {0, 0, 0.79f}, 0), true},
        OverlapCase{"capsules_crossed_apart", Capsule(0.4f, 2, {0, 0, 0}), Capsule(0.4f, 2, {0, 0, 0.81f}, 0), false},
        OverlapCase{"capsules_end_to_end_apart", Capsule(0.4f, 1, {0, 0, 0}), Capsule(0.4f, 1, {0, 2.81f, 0}), false},
        OverlapCase{"capsules_tilted_crossing", Capsule(0.4f, 1, {0, 0, 0}, 1, 45), Capsule(0.4f, 1, {0.5f, 0, 0}, 1, -45), true},
        OverlapCase{"capsule_in_capsule", Capsule(2, 1, {0, 0, 0}), Capsule(0.2f, 0.5f, {0.3f, 0.2f, 0}, 0), true},
        OverlapCase{"sphere_box_face_in", Sphere(0.5f, {1.49f, 0, 0}), Box({1, 1, 1}, {0, 0, 0}), true},
        OverlapCase{"sphere_box_face_apart", Sphere(0.5f, {1.51f, 0, 0}), Box({1, 1, 1}, {0, 0, 0}), false},
        OverlapCase{"sphere_box_corner_in", Sphere(0.5f, glm::vec3(1.f - kSkin) + glm::vec3((0.5f + kSkin - 0.01f) / std::sqrt(3.f))), Box({1, 1, 1}, {0, 0, 0}), true},
        OverlapCase{"sphere_box_corner_apart", Sphere(0.5f, glm::vec3(1.f - kSkin) + glm::vec3((0.5f + kSkin + 0.01f) / std::sqrt(3.f))), Box({1, 1, 1}, {0, 0, 0}), false},
        OverlapCase{"sphere_box_edge_apart", Sphere(0.3f, {1.22f, 1.22f, 0}), Box({1, 1, 1}, {0, 0, 0}), false},
        OverlapCase{"sphere_rotated_box_in", Sphere(0.5f, {1.88f, 0, 0}), Box({1, 1, 1}, {0, 0, 0}, 45), true},
        OverlapCase{"sphere_rotated_box_apart", Sphere(0.5f, {1.92f, 0, 0}), Box({1, 1, 1}, {0, 0, 0}, 45), false},
        OverlapCase{"sphere_tilted_box_in", Sphere(0.2f, {0.6f, 0.f, 0}), Box({2, 0.5f, 2}, {0, 0, 0}, 80, {0, 0, 1}), true},
        OverlapCase{"sphere_tilted_box_apart", Sphere(0.2f, {0, 2.3f, 0}), Box({2, 0.5f, 2}, {0, 0, 0}, 80, {0, 0, 1}), false},
        OverlapCase{"sphere_in_box", Sphere(0.5f, {0.2f, 0.1f, 0}), Box({3, 2, 1}, {0, 0, 0}, 30, {1, 1, 0}), true},
        OverlapCase{"box_in_sphere", Sphere(5, {0, 0, 0}), Box({1, 1, 1}, {0.5f, 0, 0}, 30), true},
        OverlapCase{"sphere_thin_box_apart", Sphere(0.5f, {0, 0.52f, 0}), Box({2, 0.01f, 2}, {0, 0, 0}), false},
        OverlapCase{"sphere_thin_box_in", Sphere(0.5f, {0, 0.505f, 0}), Box({2, 0.01f, 2}, {0, 0, 0}), true}),
    [](const auto& info) { return std::string(info.param.name); });

// These pairs do overlap, yet the result must be empty, not true. Callers have to fall back on GJK
// whenever no value comes back, and never read that as "no overlap".
TEST(ExactOverlap, LeavesBoxesWithBoxesAndCapsulesToGjk) {
  EXPECT_FALSE(ExactOverlap(Box({1, 1, 1}, {0, 0, 0}), Box({1, 1, 1}, {1, 0, 0})).has_value());
  EXPECT_FALSE(ExactOverlap(Capsule(0.5f, 1, {0, 0, 0}), Box({1, 1, 1}, {1, 0, 0})).has_value());
  // The same kinds in the other order, since the choice of which pairs to leave out must not
  // depend on the order of the arguments.
  EXPECT_FALSE(ExactOverlap(Box({1, 1, 1}, {1, 0, 0}), Capsule(0.5f, 1, {0, 0, 0})).has_value());
}

}  // namespace
}  // namespace campus::physics_detail
