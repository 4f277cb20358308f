#pragma once

#include <optional>
#include <QString>

// What the desktop session's services say of the network and the power, each part unknown where its
// service is not there to ask.
struct DesktopState
{
    struct Battery
    {
        bool onBattery = false;
        bool present = false; // the display device: the batteries that power the machine, as one
        double percentage = 0;
        // UPower's: 0 unknown, 1 none, 2 discharging (a UPS), 3 low, 4 critical, 5 action.
        uint warningLevel = 0;
    };
    std::optional<bool> metered;
    QString powerProfile; // power-profiles-daemon's ActiveProfile; empty when unknown
    std::optional<Battery> battery;
};

// Below this share of its charge, a battery is too low to spend on a download nobody asked for:
// UPower's own default for "low" (PercentageLow), and so the level at which desktops warn.
constexpr double kLowBatteryPercentage = 20;

// Why an automatic download waits in `state`, for the log; empty when it may start. What is unknown
// holds nothing up.
QString whyAutomaticDownloadsWait(const DesktopState &state);
