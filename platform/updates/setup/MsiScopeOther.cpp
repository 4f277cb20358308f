#include "MsiScope.h"

// Only Windows reads MSI packages here; elsewhere none is run.
std::optional<MsiScopeFacts> readMsiScopeFacts(const QString &)
{
    return std::nullopt;
}
