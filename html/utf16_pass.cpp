/*
 * Makes room when a write outgrows the writer's limit.
 */
#include "html/utf16_pass.h"

bool Utf16WriterGrow(Utf16Writer *w, int64_t end) {
    Utf16WriterUnlock(w);
    Utf16BufferReach(w->buffer, end, BlockGrowth{0, 0});
    // Growth may move the storage, so at and limit are reread.
    Utf16WriterLock(w);
    return w->at != nullptr;
}
