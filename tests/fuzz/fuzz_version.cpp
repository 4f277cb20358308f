#include "VersionComparison.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QString>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

// Up to three versions, one per line. The system versions' order must be antisymmetric and a
// version equal to itself. The release order must be a total order on the versions it can read
// (antisymmetric, reflexive, transitive), leave out exactly those it gives a problem for, and
// agree with the system order on the forms the project publishes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString a = input.section(QLatin1Char('\n'), 0, 0);
    const QString b = input.section(QLatin1Char('\n'), 1, 1);
    const QString c = input.section(QLatin1Char('\n'), 2);
    require(compareVersions(a, b) == -compareVersions(b, a) && compareVersions(a, a) == 0);

    for (const QString *version : { &a, &b, &c }) {
        const bool orderable = releaseVersionProblem(*version).isEmpty();
        require(compareReleaseVersions(*version, *version) == (orderable ? std::optional<int>(0) : std::nullopt));
        require(!isReleaseVersion(*version) || orderable);
    }
    const std::optional<int> ab = compareReleaseVersions(a, b);
    const std::optional<int> bc = compareReleaseVersions(b, c);
    const std::optional<int> ac = compareReleaseVersions(a, c);
    require(ab.has_value() == (releaseVersionProblem(a).isEmpty() && releaseVersionProblem(b).isEmpty()));
    if (ab)
        require(*compareReleaseVersions(b, a) == -*ab);
    if (ab && bc) {
        if (*ab <= 0 && *bc <= 0)
            require(*ac <= 0 && (*ac == 0) == (*ab == 0 && *bc == 0));
        if (*ab >= 0 && *bc >= 0)
            require(*ac >= 0 && (*ac == 0) == (*ab == 0 && *bc == 0));
    }
    if (isReleaseVersion(a) && isReleaseVersion(b)) {
        const int system = compareVersions(a, b);
        require(*ab == (system < 0 ? -1 : system > 0 ? 1 : 0));
    }
    return 0;
}
