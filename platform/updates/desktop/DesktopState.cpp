/*
 * Turns a desktop state into the first reason to wait, asking after metering, then power saving,
 * then the battery.
 */
#include "DesktopState.h"

namespace {
constexpr uint kWarningLevelLow = 3;
} // namespace

QString whyAutomaticDownloadsWait(const DesktopState &state)
{
    if (state.metered.value_or(false))
        return QStringLiteral("the network connection is metered");
    if (state.powerProfile == QLatin1String("power-saver"))
        return QStringLiteral("the system is in power-saver mode");
    // A battery counts only while it is present and in use.
    if (const auto &battery = state.battery; battery && battery->onBattery && battery->present) {
        if (battery->warningLevel >= kWarningLevelLow)
            return QStringLiteral("the battery is low (UPower warns of it)");
        // The text is rounded: 19.6 waits and reads "20%".
        if (battery->percentage < kLowBatteryPercentage)
            return QStringLiteral("the battery is low (%1%)").arg(battery->percentage, 0, 'f', 0);
    }
    return {};
}
