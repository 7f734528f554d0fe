#include "platform/physics/overlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
#include <utility>

#include <glm/geometric.hpp>

namespace campus::physics_detail {

namespace {

glm::vec3 Axis(const PlacedShape& s) {
  glm::vec3 local(0.f);
  local[s.axis] = 1.f;
  return s.rot * local;
}

// The squared distance between segments p1-q1 and p2-q2 (closest points by clamped parameters).
float Dist2SegmentSegment(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2, const glm::vec3& q2) {
  const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) {
    // both points
  } else if (a <= 1e-12f) {
    t = std::clamp(f / e, 0.f, 1.f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= 1e-12f) {
      s = std::clamp(-c / a, 0.f, 1.f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      s = denom > 1e-12f * a * e ? std::clamp((b * f - c * e) / denom, 0.f, 1.f) : 0.f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.f, 1.f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.f, 1.f);
      }
    }
  }
  glm::vec3 d = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(d, d);
}

// A sphere or capsule as its core segment and radius (a sphere's segment is a point).
struct Rounded {
  glm::vec3 a, b;
  float r;
};
Rounded RoundedOf(const PlacedShape& s) {
  if (s.kind == ShapeKind::Sphere) return {s.pos, s.pos, s.v.x};
  glm::vec3 half = Axis(s) * s.v.y;
  return {s.pos - half, s.pos + half, s.v.x};
}

bool Within(float dist2, float reach) { return dist2 <= reach * reach; }

bool SphereBox(const PlacedShape& sphere, const PlacedShape& box) {
  // In the box's frame: the distance from the centre to the box's core, against the sphere's
  // radius and the box's skin.
  const float margin = BoxMargin(box.v);
  const glm::vec3 core = glm::max(box.v - glm::vec3(margin), glm::vec3(0.f));
  const glm::vec3 local = glm::inverse(box.rot) * (sphere.pos - box.pos);
  const glm::vec3 d = local - glm::clamp(local, -core, core);
  return Within(glm::dot(d, d), sphere.v.x + margin);
}

std::unique_ptr<btConvexShape> BulletShape(const PlacedShape& s) {
  switch (s.kind) {
    case ShapeKind::Box: {
      auto box = std::make_unique<btBoxShape>(btVector3(s.v.x, s.v.y, s.v.z));
      box->setMargin(BoxMargin(s.v));
      return box;
    }
    case ShapeKind::Sphere: return std::make_unique<btSphereShape>(s.v.x);
    case ShapeKind::Capsule:
      if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.v.x, 2 * s.v.y);
      if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.v.x, 2 * s.v.y);
      return std::make_unique<btCapsuleShape>(s.v.x, 2 * s.v.y);
  }
  return nullptr;
}

btTransform Frame(const PlacedShape& s) {
  return btTransform(btQuaternion(s.rot.x, s.rot.y, s.rot.z, s.rot.w), btVector3(s.pos.x, s.pos.y, s.pos.z));
}

}  // namespace

float BoxMargin(const glm::vec3& half) { return std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})); }

std::optional<bool> ExactOverlap(const PlacedShape& a, const PlacedShape& b) {
  const bool aBox = a.kind == ShapeKind::Box, bBox = b.kind == ShapeKind::Box;
  if (!aBox && !bBox) {
    const Rounded x = RoundedOf(a), y = RoundedOf(b);
    return Within(Dist2SegmentSegment(x.a, x.b, y.a, y.b), x.r + y.r);
  }
  if (aBox && b.kind == ShapeKind::Sphere) return SphereBox(b, a);
  if (bBox && a.kind == ShapeKind::Sphere) return SphereBox(a, b);
  return std::nullopt;
}

bool GjkOverlap(const PlacedShape& a, const PlacedShape& b) {
  std::unique_ptr<btConvexShape> sa = BulletShape(a), sb = BulletShape(b);
  return GjkOverlap(*sa, Frame(a), *sb, Frame(b));
}

bool GjkOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
  // Bullet keeps a sphere's or capsule's radius, and a box's skin, as its margin around a core;
  // GJK on the cores answers without computing a penetration depth, which overlaps do not need.
  btVector3 guess = tb.getOrigin() - ta.getOrigin();
  if (guess.length2() < 1e-12f) guess = btVector3(1, 0, 0);
  btGjkEpaSolver2::sResults result;
  if (!btGjkEpaSolver2::Distance(&a, ta, &b, tb, guess, result)) return true;  // the cores meet
  return result.distance <= a.getMargin() + b.getMargin();
}

}  // namespace campus::physics_detail
