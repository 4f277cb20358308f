#include "KeyList.h"
#include "UpdateException.h"

#include <cstddef>
#include <cstdint>

namespace {

void readAndCheck(const QByteArray &document)
{
    try {
        const KeyListDocument read = readKeyListDocument(document);
        read.list.roleSigned(KeyRole::Root, keyListSignedMessage(read.signedBytes), read.signatures);
    } catch (const UpdateException &) {
    }
}

} // namespace

// Any bytes, as a whole document and as the list a document signs (reaching the list's reader
// without the fuzzer having to find base64): the reader either reads a key list or refuses with
// UpdateException, and counting signatures over what it read never fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readAndCheck(bytes);
    readAndCheck(R"({"signed":")" + bytes.toBase64() + R"(","signatures":[]})");
    return 0;
}
