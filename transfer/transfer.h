// Registered functions for the transfer encodings: URL encoding and quoted-printable.
#pragma once

#include "frame/host.h"

extern "C" {

HostString EncodingToURL1QLX(HostString s);
HostString EncodingToURL2QLX(HostString s, int32_t options);
HostString DecodingFromURL1QLX(HostString s);
HostString DecodingFromURL2QLX(HostString s, int32_t options);
HostString EncodingToQuotedPrintable1QLX(HostString s);
HostString EncodingToQuotedPrintable2QLX(HostString s, int32_t LineLen);
HostString DecodingFromQuotedPrintableQLX(HostString s);

}  // extern "C"
