/*
 * Reports that the system offers neither operation: the signature check returns nothing and
 * start() returns null. No object is ever made here, so addData() and finish() only complete the
 * class.
 */
#include "SystemEd25519.h"

std::optional<bool> systemEd25519SignatureHolds(
    const unsigned char *, const unsigned char *, size_t, const unsigned char *)
{
    return std::nullopt;
}

// libsodium hashes on Windows: CNG's SHA-512 is not wired in.
struct SystemSha512::Context
{
};

SystemSha512::SystemSha512(std::unique_ptr<Context> context)
    : m_context(std::move(context))
{
}

SystemSha512::~SystemSha512() = default;

std::unique_ptr<SystemSha512> SystemSha512::start()
{
    return nullptr;
}

bool SystemSha512::addData(const unsigned char *, size_t)
{
    return false;
}

bool SystemSha512::finish(unsigned char *)
{
    return false;
}
