#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <algorithm>

#include "dumpcheck/sha1.h"

namespace dumpcheck {

bool Sha1Of(std::span<const std::uint8_t> bytes, Sha1Value* value) {
    // The base provider, which every Windows since NT 4.0 has; no keys are used.
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        return false;
    }
    HCRYPTHASH hash = 0;
    bool ok = CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash) != 0;
    // CryptHashData takes a DWORD length: a longer span goes in pieces.
    constexpr std::size_t kPiece = 0x40000000;
    for (std::size_t at = 0; ok && at < bytes.size(); at += kPiece) {
        const auto n = static_cast<DWORD>(std::min(kPiece, bytes.size() - at));
        ok = CryptHashData(hash, bytes.data() + at, n, 0) != 0;
    }
    DWORD length = static_cast<DWORD>(value->size());
    ok = ok && CryptGetHashParam(hash, HP_HASHVAL, value->data(), &length, 0) != 0 &&
         length == value->size();
    if (hash != 0) CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    return ok;
}

}  // namespace dumpcheck
