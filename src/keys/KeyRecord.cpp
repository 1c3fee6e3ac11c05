#include "keys/KeyRecord.h"

namespace tarvelon::keys {

// A fresh block is what InitBlock makes; checked here once at compile time.
static_assert([] {
    KeyRecordBlock block{};
    block[3].type = KEY_MACRO;
    InitBlock(block);
    return block[3].type == KEY_DEFAULT && block[256].extra == 0x0301 && block[273].extra == 0x1309 &&
           block[274].extra == 0;
}());

} // namespace tarvelon::keys
