#pragma once

// Factory values and value checks of the network service parameters: mail
// (514), dynamic DNS (512), the older e-mail hours (528), FTP upload (549,
// with its option element on cameras) and cloud storage with its mail
// account (551 and 552, or 563 and 564 on cloud kind 3).

#include "paramstore.h"

namespace NetServiceParams {

// The builder of an id of this group, or null.
void (*builderOf(quint32 id))(const DeviceFacts &, ParamValue *);
// The check of an id of this group, or null: texts must end within their
// fields, ports fit 16 bits and choices stay within their lists.
bool (*checkOf(quint32 id))(const ParamValue &);

} // namespace NetServiceParams
