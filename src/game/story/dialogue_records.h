#pragma once
// Scene-file coding of the story records, so components can hold conversations as reflected
// fields. A line reads { "player": "bully1", "dialouge": "Hi" } (the speaker by name or number,
// the text or null), a conversation { "dialouges": [lines] or null } and a mission's
// conversations { "story_chunks": [conversations] or null }.

#include "platform/engine/reflect.h"
#include "game/story/story_records.h"

namespace campus {

/// Speakers by name; any other 32-bit number is kept as it is, as the story file keeps it.
template <>
struct Codec<story::playerE> : PlainClone<story::playerE> {
  static std::string Name() { return "playerE"; }
  static const EnumNames& Names();
  static bool Decode(story::playerE& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const story::playerE& v, json& out);
};

/// A text object, or null for an absent text.
template <>
struct Codec<story::Text> : PlainClone<story::Text> {
  static std::string Name() { return "text or null"; }
  static bool Decode(story::Text& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const story::Text& v, json& out);
};

namespace detail {
/// The field tables of the three story records (their names as the scene files write them).
const RecordInfo& StoryRecordInfo(const story::ddata*);
const RecordInfo& StoryRecordInfo(const story::storychunks*);
const RecordInfo& StoryRecordInfo(const story::levelData*);

template <class T>
struct StoryRecordCodec {
  static const RecordInfo& Info() { return StoryRecordInfo(static_cast<const T*>(nullptr)); }
  static std::string Name() { return Info().name; }
  static bool Decode(T& v, const json& j, RefResolver& refs, DecodeError& err) {
    T fresh{};
    if (!DecodeRecord(Info(), &fresh, j, refs, err)) return false;
    v = std::move(fresh);
    return true;
  }
  static void Encode(const T& v, json& out) { EncodeRecord(Info(), &v, out); }
  static void Clone(T& dst, const T& src, const RemapFn&) { dst = src; }
};
}  // namespace detail

template <>
struct Codec<story::ddata> : detail::StoryRecordCodec<story::ddata> {};
template <>
struct Codec<story::storychunks> : detail::StoryRecordCodec<story::storychunks> {};
template <>
struct Codec<story::levelData> : detail::StoryRecordCodec<story::levelData> {};

}  // namespace campus
