// A text of the library's that no shipped translation has yet: the completeness check must name
// it. Not built; only read by lupdate in the check's own test.
#include <QCoreApplication>

QString textNotYetTranslated()
{
    return QCoreApplication::translate("UpdateCheck", "A text no translation has yet");
}
