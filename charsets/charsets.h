// Registered functions for Unicode byte-order marks and conversion, and for the
// ISO 8859-1 and Windows-1252 code tables.
#pragma once

#include "frame/host.h"

extern "C" {

int32_t DetectUnicodeMarkersQLX(HostString s);
HostString GetUnicodeMarkersQLX(int32_t kind);
HostString UnicodeStringQLX(HostString s);
HostString NativeStringQLX(HostString s);

HostString EncodingToISO8859QLX(HostString s);
HostString DecodingFromISO8859QLX(HostString s);
HostString EncodingToCP1252QLX(HostString s);
HostString DecodingFromCP1252QLX(HostString s);

}  // extern "C"
