// Says whether an update server's address names the machine it is read on, with the parsing the
// application itself uses, for the packaging check (ReleaseBuildCheck.cmake).
//   solvane-update-server-check URL
// Exit status: 0 elsewhere, 3 this machine, 2 not an address.
#include "UpdateUrlPolicy.h"

#include <cstdio>
#include <QUrl>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: solvane-update-server-check URL\n", stderr);
        return 2;
    }
    const QUrl url(QString::fromLocal8Bit(argv[1]), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        std::fprintf(stderr, "%s is not an address\n", argv[1]);
        return 2;
    }
    if (isThisMachine(url)) {
        std::printf("%s is this machine (%s)\n", argv[1], qPrintable(url.host()));
        return 3;
    }
    std::printf("%s is elsewhere (%s)\n", argv[1], qPrintable(url.host()));
    return 0;
}
