// Registered functions for hexadecimal text: hex encoding and decoding, hex dumps.
#pragma once

#include "frame/host.h"

extern "C" {

HostString EncodingToHexQLX(HostString s);
HostString DecodingFromHexQLX(HostString s);
HostString HexstringQLX(HostString input, int32_t hexlen, int32_t linelen, HostString linestart,
                        HostString lineend, HostString spacer, HostString filler);

}  // extern "C"
