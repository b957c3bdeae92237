// The AltiVec forms' tables, defined in this folder's files and named by the AltiVec
// record. Declarations only, so the record's file, built without AltiVec, can take them.
#pragma once

#include "bytes/ascii_scan.h"
#include "bytes/bitwise_kernels.h"
#include "bytes/count_scan.h"
#include "charsets/code_page_codec.h"
#include "hex/hex_kernels.h"
#include "html/ready_scan.h"

extern const AsciiKernels kAsciiAltivec;
extern const BitwiseKernels kBitwiseAltivec;
extern const CountKernels kCountAltivec;
extern const CodePageKernels kCodePageAltivec;
extern const HexKernels kHexAltivec;
extern const HtmlReadyKernels kHtmlReadyAltivec;

// The entity coders' run scans: the first unit from i on that the pass must work on, or
// n. The passes built on them are kEntityEncodeAltivec and kEntityDecodeAltivec, beside
// the word forms they share their work with.
size_t EntityEncodeScanAltivec(const unsigned char *data, size_t i, size_t n);
size_t EntityDecodeScanAltivec(const unsigned char *data, size_t i, size_t n);
extern const Utf16Pass kEntityEncodeAltivec, kEntityDecodeAltivec;
