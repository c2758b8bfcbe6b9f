#pragma once
// The unload guard: destroying an INTEG_ompProtector returns no sooner than one second (steady
// clock) after the destruction began. The shared runtime holds one process-wide instance, so
// unloading the runtime takes at least one second.
class INTEG_ompProtector {
public:
    INTEG_ompProtector() = default;
    INTEG_ompProtector(const INTEG_ompProtector&) = delete;
    INTEG_ompProtector& operator=(const INTEG_ompProtector&) = delete;
    virtual ~INTEG_ompProtector();
};
