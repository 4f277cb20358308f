#include "SystemEd25519.h"

std::optional<bool> systemEd25519SignatureHolds(
    const unsigned char *, const unsigned char *, size_t, const unsigned char *)
{
    return std::nullopt;
}
