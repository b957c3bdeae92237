// Registered functions for HTML text: entity encoding and decoding, tag removal.
#pragma once

#include "frame/host.h"

extern "C" {

HostString EncodingToHTMLQLX(HostString s);
bool StringIsHTMLreadyQLX(HostString s);
HostString DecodingFromHTMLQLX(HostString s);
HostString RemoveHTMLTagsQLX(HostString AsciiTextWithTags);
HostString RemoveHTMLTagsWithQLX(HostString AsciiTextWithTags, HostString Replacement);

}  // extern "C"
