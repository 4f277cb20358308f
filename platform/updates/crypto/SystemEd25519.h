#pragma once

#include <cstddef>
#include <optional>

// The system's own Ed25519 check, faster than libsodium's on a large release (its SHA-512 uses the
// processor's extensions): OpenSSL's libcrypto where it loads (SystemEd25519.cpp). Windows' CNG has
// no Ed25519, so there the answer is always none (SystemEd25519Windows.cpp). For a signature and key
// that passed the refusals of SignatureCheck.cpp; nothing where the system cannot check, and
// libsodium checks then.
std::optional<bool> systemEd25519SignatureHolds(
    const unsigned char *signature, const unsigned char *message, size_t length, const unsigned char *publicKey);
