#include "Appcast.h"
#include "UpdateException.h"
#include "UpdateSelection.h"

#include <cstddef>
#include <cstdint>

// Any bytes: the parser either reads an appcast or refuses with UpdateException, and choosing an
// update among what it read never fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const Appcast appcast = parseAppcast(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        selectUpdate(appcast.items, QStringLiteral("1.0"), { QStringLiteral("linux"), QStringLiteral("6.1.0") });
    } catch (const UpdateException &) {
    }
    return 0;
}
