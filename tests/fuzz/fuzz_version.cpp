#include "VersionComparison.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QString>

// Two versions, one per line: the order must be antisymmetric and a version equal to itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString a = input.section(QLatin1Char('\n'), 0, 0);
    const QString b = input.section(QLatin1Char('\n'), 1);
    if (compareVersions(a, b) != -compareVersions(b, a) || compareVersions(a, a) != 0)
        std::abort();
    return 0;
}
