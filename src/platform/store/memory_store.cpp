/*
 * Keeps values in an ordered map from key to variant, so writing a key replaces both its value and
 * its type. The typed getters share one lookup that falls back to the caller's default. The batch
 * calls keep their empty base versions, as a write here takes effect at once.
 */
#include <map>
#include <variant>

#include "platform/store/key_value_store.h"

namespace campus {
namespace {

// Keys and values held in the process only; the variant index is the kind.
class MemoryStore final : public KeyValueStore {
 public:
  void SetInt(const std::string& key, int value) override { values_[key] = value; }
  void SetFloat(const std::string& key, float value) override { values_[key] = value; }
  void SetString(const std::string& key, const std::string& value) override {
    values_[key] = value;
  }

  int GetInt(const std::string& key, int defaultValue) const override {
    return Get<int>(key, defaultValue);
  }
  float GetFloat(const std::string& key, float defaultValue) const override {
    return Get<float>(key, defaultValue);
  }
  std::string GetString(const std::string& key, const std::string& defaultValue) const override {
    return Get<std::string>(key, defaultValue);
  }

  bool HasKey(const std::string& key) const override { return values_.contains(key); }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void DeleteAll() override { values_.clear(); }

  std::optional<StoreValueKind> KindOf(const std::string& key) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    // Relies on Value listing its types in the enum's order: a string has index 2, which is
    // String.
    return static_cast<StoreValueKind>(it->second.index());
  }

  std::vector<std::string> Keys() const override {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
  }

 private:
  // Order matches StoreValueKind.
  using Value = std::variant<int, float, std::string>;

  // No conversion takes place: get_if returns null when the key holds another type, so GetFloat on
  // a key written by SetInt returns the default.
  template <typename T>
  T Get(const std::string& key, const T& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : defaultValue;
  }

  // Stops the build if the alternative at Float's position is no longer float, which would make
  // KindOf report wrong types.
  static_assert(std::is_same_v<
                std::variant_alternative_t<static_cast<std::size_t>(StoreValueKind::Float), Value>,
                float>);

  std::map<std::string, Value> values_;  // std::string orders bytes as unsigned, like memcmp
};

}  // namespace

std::unique_ptr<KeyValueStore> MakeMemoryStore() { return std::make_unique<MemoryStore>(); }

}  // namespace campus
