/*
 * Reads one JSON object out of a bounded piece of text, looks up its members without throwing, and
 * writes values back as compact UTF-8.
 */
#include "napijson.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace napi {

bool parseObject(std::string_view text, Json::Value *out)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Parsed into a local first, so *out keeps its old value when the text is refused.
    Json::Value value;
    std::string errors;
    // The reader throws on nesting beyond its limit; such a text is as
    // malformed as any other.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors) ||
            !value.isObject())
            return false;
    } catch (const Json::Exception &) {
        return false;
    }
    *out = std::move(value);
    return true;
}

const Json::Value &objectMember(const Json::Value &object, const char *name)
{
    static const Json::Value null;
    return object.isObject() ? object[name] : null;
}

std::string compact(const Json::Value &value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// Keeps the low 32 bits of an integer: -1 gives 4294967295 and 4294967301 gives 5. Strings, null
// and numbers with a fraction pass no test and give 0.
uint32_t uintOf(const Json::Value &v)
{
    if (v.isUInt())
        return v.asUInt();
    if (v.isInt())
        return uint32_t(v.asInt());
    if (v.isUInt64())
        return uint32_t(v.asUInt64());
    if (v.isInt64())
        return uint32_t(v.asInt64());
    return 0;
}

} // namespace napi
