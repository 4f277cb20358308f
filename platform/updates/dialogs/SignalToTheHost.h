#pragma once

// Marks, for as long as it lives, that the facility emits a signal into code of the host
// application, which may delete the facility right there. Facility code then sits below on the
// stack and would return into freed memory, so a facility deleted while isEmitting() goes only
// once its signals have returned (Solvane::UpdateFacility's destructor).
class SignalToTheHost
{
public:
    SignalToTheHost() { ++depth(); }
    ~SignalToTheHost() { --depth(); }
    SignalToTheHost(const SignalToTheHost &) = delete;
    SignalToTheHost &operator=(const SignalToTheHost &) = delete;

    static bool isEmitting() { return depth() > 0; }

private:
    static int &depth()
    {
        static thread_local int emitting = 0;
        return emitting;
    }
};
