/*
 * Turns an installer's exit code into an InstallerExit: whether it succeeded, whether Windows has
 * to restart, and a translated sentence that names the code. The codes that mean success are
 * answered in place, and every other code goes through one lambda, so failures share one wording
 * and the same two false flags.
 */
#include "InstallerExit.h"

#include <QCoreApplication>

InstallerExit describeInstallerExit(quint32 code)
{
    // Translates twice: the frame and the meaning put into it. Code 1603 gives "the installer met
    // a fatal error (exit code 1603)". The meaning goes in first, so a meaning text must hold no
    // place marker of its own, or the code would land there.
    const auto failed = [code](const char *meaning) {
        //: %1 says what went wrong, %2 is the installer's exit code (1603)
        return InstallerExit { false, false,
            QCoreApplication::translate("UpdateInstall", "%1 (exit code %2)")
                .arg(QCoreApplication::translate("UpdateInstall", meaning))
                .arg(code) };
    };
    switch (code) {
    case 0:
        return { true, false, QCoreApplication::translate("UpdateInstall", "installed (exit code 0)") };
    case 3010: // ERROR_SUCCESS_REBOOT_REQUIRED
        return { true, true,
            QCoreApplication::translate(
                "UpdateInstall", "installed; a restart of Windows finishes it (exit code 3010)") };
    case 1641: // ERROR_SUCCESS_REBOOT_INITIATED
        return { true, true,
            QCoreApplication::translate(
                "UpdateInstall", "installed; the installer restarted Windows (exit code 1641)") };
    case 1602: // ERROR_INSTALL_USEREXIT
        // QT_TRANSLATE_NOOP only marks the literal for the translation tools; the lookup happens
        // inside the lambda.
        return failed(QT_TRANSLATE_NOOP("UpdateInstall", "the installation was cancelled"));
    case 1603: // ERROR_INSTALL_FAILURE
        return failed(QT_TRANSLATE_NOOP("UpdateInstall", "the installer met a fatal error"));
    case 1618: // ERROR_INSTALL_ALREADY_RUNNING
        return failed(QT_TRANSLATE_NOOP("UpdateInstall", "another installation was under way"));
    case 1619: // ERROR_INSTALL_PACKAGE_OPEN_FAILED
        return failed(QT_TRANSLATE_NOOP("UpdateInstall", "the installer could not open its package"));
    case 1620: // ERROR_INSTALL_PACKAGE_INVALID
        return failed(QT_TRANSLATE_NOOP("UpdateInstall", "the package is not a valid Windows Installer package"));
    case 1625: // ERROR_INSTALL_PACKAGE_REJECTED
        return failed(QT_TRANSLATE_NOOP("UpdateInstall", "the system's policy forbids this installation"));
    case 1633: // ERROR_INSTALL_PLATFORM_UNSUPPORTED
        return failed(QT_TRANSLATE_NOOP("UpdateInstall", "the package is not for this kind of Windows"));
    case 1638: // ERROR_PRODUCT_VERSION
        return failed(QT_TRANSLATE_NOOP("UpdateInstall", "another version of the product is installed"));
    // A code without a case still reaches the person, as its number follows the general wording.
    default:
        return failed(QT_TRANSLATE_NOOP("UpdateInstall", "the installer failed"));
    }
}
