// The C libraries that do the same jobs, for the table's last column. Each peer is built
// only where its development package was found; a peer that is absent is null. A peer
// reads its input and writes its output into memory the caller keeps, and returns the
// output's length, so that its timed loop does nothing the plug-in's loop is spared.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench::peer {

using Function = size_t (*)(std::string_view in, std::string *out);

struct Peer {
    const char *name;  // "iconv", "OpenSSL", ...
    Function run;      // null when the library is not there
};

Peer Latin1ToUtf8();
Peer Cp1252ToUtf8();
Peer Utf8ToLatin1();
Peer Utf8ToCp1252();
Peer Utf8ToUtf16();
Peer Utf16ToUtf8();
Peer HexEncode();
Peer HexDecode();
Peer UrlEscape();
Peer UrlUnescape();
Peer QpEncode();
Peer QpDecode();
Peer HtmlEncode();

}  // namespace bench::peer
