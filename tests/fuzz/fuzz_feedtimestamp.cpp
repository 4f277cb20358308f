#include "RoleSignedFeed.h"
#include "UpdateException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sodium.h>

namespace {

// A list of one key in each role, made from fixed seeds: the fuzzer's documents are checked
// against real keys, as an installation's are.
KeyList fixedList()
{
    if (sodium_init() < 0)
        abort();
    KeyList list;
    list.version = 1;
    for (RoleKeys *role : { &list.root, &list.release, &list.timestamp }) {
        unsigned char seed[crypto_sign_SEEDBYTES] = {};
        seed[0] = static_cast<unsigned char>(list.root.publicKeys.size() + list.release.publicKeys.size() + 1);
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_seed_keypair(publicKey, secretKey, seed);
        role->publicKeys = { QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey) };
        role->threshold = 1;
    }
    return list;
}

void verify(const QByteArray &document, const KeyList &list)
{
    try {
        verifiedFeedByRoles(document, list);
    } catch (const UpdateException &) {
    }
}

} // namespace

// Any bytes as a feed checked by roles, and as the timestamp a feed carries (reaching the
// timestamp's reader without the fuzzer having to find base64): each is read or refused with
// UpdateException, never more.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const KeyList list = fixedList();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    verify(bytes, list);
    const QByteArray envelope = R"({"signed":")" + bytes.toBase64() + R"(","signatures":[]})";
    verify("<rss/>\n<!-- solvane-feed-signature timestamp:" + envelope.toBase64() + " -->\n", list);
    try {
        readFeedTimestamp(bytes);
    } catch (const UpdateException &) {
    }
    return 0;
}
