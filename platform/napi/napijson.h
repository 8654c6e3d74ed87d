#pragma once

// JSON texts of the command library: parsing within a length and the
// compact form it writes.

#include <json/value.h>

#include <cstdint>

#include <string>
#include <string_view>

namespace napi {

// False for text that is not one JSON object.
bool parseObject(std::string_view text, Json::Value *out);
std::string compact(const Json::Value &value);
// A number member as the unsigned 32-bit value the family sends; 0 when it
// is missing or not a number.
uint32_t uintOf(const Json::Value &value);

} // namespace napi
