#pragma once

// JSON texts of the command library: parsing within a length and the
// compact form it writes.

#include <json/value.h>

#include <cstdint>

#include <string>
#include <string_view>

namespace napi {

// False for text that is not one JSON object. Members of the result are
// read with objectMember(), as indexing a value that is not an object throws.
bool parseObject(std::string_view text, Json::Value *out);
// The member of an object; null for a missing one or a value that is no object.
const Json::Value &objectMember(const Json::Value &object, const char *name);
std::string compact(const Json::Value &value);
// A number member as the unsigned 32-bit value the family sends; 0 when it
// is missing or not a number.
uint32_t uintOf(const Json::Value &value);

} // namespace napi
