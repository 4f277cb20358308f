#include "SignatureCheck.h"
#include "StreamingSignatureCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sodium.h>

namespace {

// Points of small order, some of them written as no canonical encoding writes them: what a forger
// puts in R or the key, or adds to them.
const unsigned char kSmallOrder[][32] = {
    { 0x01 }, // the identity
    { 0xec, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f }, // of order 2
    { 0x00 }, // of order 4
    { 0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4, 0x89, 0xf2, 0xef, 0x98, 0xf0, 0xd5, 0xdf, 0xac,
        0x05, 0xd3, 0xc6, 0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05 }, // of order 8
    { 0xee, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f }, // the identity, y + p
};

// The order of the prime-order group, little-endian.
const unsigned char kGroupOrder[32] = { 0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde,
    0xf9, 0xde, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10 };

struct Input
{
    const std::uint8_t *data;
    std::size_t size;
    std::uint8_t take() { return size > 0 ? (--size, *data++) : 0; }
};

// A signature by the key made from `seed` over `message`; with `torsion`, the key has that point
// of small order added, and the signature is made for that key with its nonce (libsodium's equation
// then holds for it whenever the challenge clears the torsion).
void sign(const unsigned char *seed, const unsigned char *message, std::size_t length, const unsigned char *torsion,
    unsigned char *signature, unsigned char *publicKey)
{
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, seed);
    if (!torsion) {
        crypto_sign_detached(signature, nullptr, message, length, secretKey);
        return;
    }
    unsigned char expanded[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(expanded, seed, crypto_sign_SEEDBYTES);
    expanded[0] &= 248;
    expanded[31] &= 127;
    expanded[31] |= 64;
    unsigned char wide[crypto_core_ed25519_NONREDUCEDSCALARBYTES] = {};
    std::copy(expanded, expanded + 32, wide);
    unsigned char secret[crypto_core_ed25519_SCALARBYTES];
    crypto_core_ed25519_scalar_reduce(secret, wide);
    if (crypto_core_ed25519_add(publicKey, publicKey, torsion) != 0)
        return;
    std::copy(expanded + 32, expanded + 64, wide);
    unsigned char nonce[crypto_core_ed25519_SCALARBYTES];
    crypto_core_ed25519_scalar_reduce(nonce, wide);
    if (crypto_scalarmult_ed25519_base_noclamp(signature, nonce) != 0)
        return;
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    crypto_hash_sha512_update(&state, signature, 32);
    crypto_hash_sha512_update(&state, publicKey, 32);
    crypto_hash_sha512_update(&state, message, length);
    unsigned char digest[crypto_hash_sha512_BYTES], challenge[crypto_core_ed25519_SCALARBYTES];
    crypto_hash_sha512_final(&state, digest);
    crypto_core_ed25519_scalar_reduce(challenge, digest);
    unsigned char product[crypto_core_ed25519_SCALARBYTES];
    crypto_core_ed25519_scalar_mul(product, challenge, secret);
    crypto_core_ed25519_scalar_add(signature + 32, nonce, product);
}

} // namespace

// The check hashed as the message arrives, fed in pieces, against the whole-message check (both
// libsodium's and the system's), over signatures that hold and the forgeries made from them: the
// two must agree on every input. The first bytes choose the forgery, the seed of the key and the
// size of the pieces; the rest is the message (or, for the first forgery, the signature and key
// themselves).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (sodium_init() < 0)
        return 0;
    Input input { data, size };
    const std::uint8_t forgery = input.take();
    const std::uint8_t detail = input.take();
    const std::size_t piece = 1 + std::size_t(input.take()) * 3;
    unsigned char seed[crypto_sign_SEEDBYTES] = {};
    for (unsigned char &byte : seed)
        byte = input.take();
    unsigned char signature[crypto_sign_BYTES] = {}, publicKey[crypto_sign_PUBLICKEYBYTES] = {};
    const unsigned char *const torsion = kSmallOrder[detail % std::size(kSmallOrder)];
    switch (forgery % 8) {
    case 0: // any bytes as signature and key
        for (unsigned char &byte : signature)
            byte = input.take();
        for (unsigned char &byte : publicKey)
            byte = input.take();
        break;
    case 5: // a key of mixed order, signed for it
        sign(seed, input.data, input.size, torsion, signature, publicKey);
        break;
    default:
        sign(seed, input.data, input.size, nullptr, signature, publicKey);
        break;
    }
    switch (forgery % 8) {
    case 2: { // S plus a multiple of the group's order
        int carry = 0;
        for (int at = 0; at < 32; ++at) {
            const int sum = signature[32 + at] + kGroupOrder[at] * (1 + detail % 15) + carry;
            signature[32 + at] = std::uint8_t(sum);
            carry = sum >> 8;
        }
        break;
    }
    case 3: // R replaced, or moved by a point of small order
        if (detail & 0x80)
            std::memcpy(signature, torsion, 32);
        else
            crypto_core_ed25519_add(signature, signature, torsion);
        break;
    case 4: // the key replaced by a point of small order, with R and S of the forger's choice
        std::memcpy(publicKey, torsion, 32);
        std::memcpy(signature, kSmallOrder[(detail >> 4) % std::size(kSmallOrder)], 32);
        std::memset(signature + 32, 0, 32);
        signature[32] = std::uint8_t(detail & 0x0f);
        break;
    case 6: // one bit of the signature or key
        if (detail & 0x80)
            publicKey[(detail >> 3) % 32] ^= std::uint8_t(1 << (detail & 7));
        else
            signature[(detail >> 1) % 64] ^= std::uint8_t(1 << (detail & 7));
        break;
    default:
        break;
    }

    Ed25519StreamingCheck streamed(signature, publicKey);
    for (std::size_t at = 0; at < input.size; at += piece)
        streamed.addData(input.data + at, std::min(piece, input.size - at));
    const bool holdsStreamed = streamed.holds();
    const bool holdsWhole
        = ed25519SignatureHolds(signature, input.data, input.size, publicKey, Ed25519Check::Libsodium);
    const bool holdsSystem = ed25519SignatureHolds(signature, input.data, input.size, publicKey, Ed25519Check::Fastest);
    if (holdsStreamed != holdsWhole || holdsWhole != holdsSystem)
        std::abort();
    return 0;
}
