// Tag removal over a plain array into a ByteBuffer, beside its plain twin: the twin states
// the behaviour a byte at a time, the other is what the registered functions run, and
// tests hold the two equal.
#pragma once

#include <cstdint>

#include "frame/buffers.h"

void StripTags(const unsigned char *text, int32_t length, const unsigned char *replacement, int32_t replacementLength,
               ByteBuffer *buffer);
void StripTagsPlain(const unsigned char *text, int32_t length, const unsigned char *replacement,
                    int32_t replacementLength, ByteBuffer *buffer);
