// Little-endian integers, currency and blank-padded text at fixed offsets of a record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/text.h"

namespace pr {

// Writes the lowest byte first: 1234h in width 2 is stored as 34h 12h. It overwrites in place, so
// the record must already reach at + width.
inline void PutInt(std::string& bytes, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline uint64_t GetUnsigned(std::string_view bytes, size_t at, int width) {
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    // The uint8_t cast comes first because char may be signed: FFh would otherwise widen to all
    // ones and spoil the higher bytes.
    value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  }
  return value;
}

// Narrowing to 16 bits brings the sign back: FFh FFh reads as 65535 and becomes -1.
inline int16_t GetInt16(std::string_view bytes, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(GetUnsigned(bytes, at, 2)));
}

inline int64_t GetInt64(std::string_view bytes, size_t at) {
  return static_cast<int64_t>(GetUnsigned(bytes, at, 8));
}

inline int32_t GetInt32(std::string_view bytes, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(GetUnsigned(bytes, at, 4)));
}

inline void PutInt16(std::string& bytes, size_t at, int16_t value) {
  PutInt(bytes, at, static_cast<uint16_t>(value), 2);
}

inline void PutInt32(std::string& bytes, size_t at, int32_t value) {
  PutInt(bytes, at, static_cast<uint32_t>(value), 4);
}

inline void PutInt64(std::string& bytes, size_t at, int64_t value) {
  PutInt(bytes, at, static_cast<uint64_t>(value), 8);
}

// PadOrCut gives exactly width bytes, so the fields after this one keep their offsets.
inline void PutField(std::string& bytes, size_t at, std::string_view text, size_t width) {
  bytes.replace(at, width, PadOrCut(text, width));
}

}  // namespace pr
