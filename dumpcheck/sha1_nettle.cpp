/*
 * Computes SHA-1 with nettle in a single update over the whole span, always reporting success.
 */
#include <nettle/sha1.h>

#include "dumpcheck/sha1.h"

namespace dumpcheck {

bool Sha1Of(std::span<const std::uint8_t> bytes, Sha1Value* value) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, bytes.size(), bytes.data());
    sha1_digest(&context, value->size(), value->data());
    return true;
}

}  // namespace dumpcheck
