#pragma once

#include <optional>

// The sizes of the caller's buffers in a parameter write, from the one list
// of the maker's parameters (dodiv/dodivparamlist.h). The library would take
// the element size a device announced at login and read that much of the
// caller's buffer; these are the sizes the caller built.
struct ParamSizes
{
    int headSize = 0;
    int elementSize = 0;
};

// Null for a parameter that is not in the table, or a head whose own size
// word is none of the parameter's head sizes.
std::optional<ParamSizes> paramWriteSizes(int paramId, const void *head);
