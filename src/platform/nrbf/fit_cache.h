#pragma once
// A few (class, declared type) pairs already found to fit, so that the records of a stream,
// where two or three classes alternate, compare class and library names once per pair. Types
// and classes are known by address: the owner keeps them in place while the cache is used.

#include <cstddef>

#include "platform/nrbf/value.h"

namespace campus::nrbf::detail {

class FitCache {
 public:
  bool known(const ClassDef* def, const TypeRef* type) const {
    for (std::size_t i = 0; i < kSize; ++i)
      if (defs_[i] == def && types_[i] == type) return true;
    return false;
  }
  void add(const ClassDef* def, const TypeRef* type) {
    defs_[next_] = def;
    types_[next_] = type;
    next_ = (next_ + 1) % kSize;
  }

 private:
  static constexpr std::size_t kSize = 4;
  const ClassDef* defs_[kSize] = {};
  const TypeRef* types_[kSize] = {};
  std::size_t next_ = 0;
};

}  // namespace campus::nrbf::detail
