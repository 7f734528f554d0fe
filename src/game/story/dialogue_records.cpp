/*
 * Converts story speakers, texts and records to and from scene-file JSON. Speakers and texts are
 * coded by hand, while the three record types only supply field tables that the codec template in
 * the header walks. Decoding a mission thus works down through conversations and lines to the
 * speaker and text codecs.
 */
#include "game/story/dialogue_records.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace campus {

const EnumNames& Codec<story::playerE>::Names() {
  static const EnumNames names = detail::ParseEnumNames(
      "player = 1, nerd1 = 2, bully1 = 3, bully2 = 4, bullyGirl = 5, preppiesFemale = 6, preppiesMale = 7, "
      "sportsFemale = 8, sportsMale = 9, villain = 10, guard = 11, info = 12, seniorGirl1 = 13, char1_female = 14");
  return names;
}

// Writes v only on success. A number needs no matching name: 99 is kept, while 3000000000 fails
// the range check and drops through to the error.
bool Codec<story::playerE>::Decode(story::playerE& v, const json& j, RefResolver&, DecodeError& err) {
  if (j.is_number_integer()) {
    const long long n = j.get<long long>();
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) {
      v = static_cast<story::playerE>(n);
      return true;
    }
  } else if (j.is_string()) {
    if (auto n = Names().ValueOf(j.get<std::string>())) {
      v = static_cast<story::playerE>(*n);
      return true;
    }
  }
  err.reason = "expected a speaker name (player, nerd1, ...) or a 32-bit number, got " + detail::Excerpt(j);
  return false;
}

// Speaker 3 becomes "bully1"; an unnamed 99 stays a number, which Decode also accepts.
void Codec<story::playerE>::Encode(const story::playerE& v, json& out) {
  if (const std::string* n = Names().NameOf(static_cast<long long>(v))) out = *n;
  else out = static_cast<long long>(v);
}

bool Codec<story::Text>::Decode(story::Text& v, const json& j, RefResolver&, DecodeError& err) {
  // Null clears the text, while an empty string makes a text object of length zero.
  if (j.is_null()) {
    v = nullptr;
    return true;
  }
  if (!j.is_string()) return err.reason = "expected a text or null, got " + detail::Excerpt(j), false;
  v = story::makeText(j.get<std::string>());
  return true;
}

void Codec<story::Text>::Encode(const story::Text& v, json& out) { out = v ? json(std::string(*v)) : json(nullptr); }

namespace detail {

// The argument only selects the overload and is never read; the table is built once, on first use.
const RecordInfo& StoryRecordInfo(const story::ddata*) {
  static const RecordInfo info = [] {
    RecordBuilder<story::ddata> b("ddata");
    // Scene files use these exact spellings as keys, so a changed one no longer matches saved
    // data.
    b.Field<&story::ddata::player>("player");
    b.Field<&story::ddata::dialouge>("dialouge");
    return b.Take();
  }();
  return info;
}

const RecordInfo& StoryRecordInfo(const story::storychunks*) {
  static const RecordInfo info = [] {
    RecordBuilder<story::storychunks> b("storychunks");
    b.Field<&story::storychunks::dialouges>("dialouges");
    return b.Take();
  }();
  return info;
}

const RecordInfo& StoryRecordInfo(const story::levelData*) {
  static const RecordInfo info = [] {
    RecordBuilder<story::levelData> b("levelData");
    b.Field<&story::levelData::story_chunks>("story_chunks");
    return b.Take();
  }();
  return info;
}

}  // namespace detail
}  // namespace campus
