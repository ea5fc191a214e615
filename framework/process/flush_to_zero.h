#pragma once
// Flush-to-zero and denormals-are-zero for the calling thread, switched on for a scope and put
// back as they were: the host's own setting must survive our processing.

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define PV_HAS_MXCSR 1
#else
#define PV_HAS_MXCSR 0
#endif

namespace pv {

#if PV_HAS_MXCSR
inline constexpr uint32_t mxcsr_ftz = 0x8000; // flush results that would be denormal
inline constexpr uint32_t mxcsr_daz = 0x0040; // read denormal inputs as zero

inline uint32_t read_fp_control() {
    return _mm_getcsr();
}
inline void write_fp_control(uint32_t bits) {
    _mm_setcsr(bits);
}
#else
inline constexpr uint32_t mxcsr_ftz = 0;
inline constexpr uint32_t mxcsr_daz = 0;

inline uint32_t read_fp_control() {
    return 0;
}
inline void write_fp_control(uint32_t) {}
#endif

// True when both bits are set on this thread (always false where the processor has no MXCSR).
inline bool flush_to_zero_on() {
    const uint32_t both = mxcsr_ftz | mxcsr_daz;
    return both != 0 && (read_fp_control() & both) == both;
}

class ScopedFlushToZero {
public:
    ScopedFlushToZero() : saved_(read_fp_control()) {
        write_fp_control(saved_ | mxcsr_ftz | mxcsr_daz);
    }
    // Only the two mode bits go back; status flags raised meanwhile stay visible.
    ~ScopedFlushToZero() {
        const uint32_t both = mxcsr_ftz | mxcsr_daz;
        write_fp_control((read_fp_control() & ~both) | (saved_ & both));
    }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    uint32_t saved_;
};

} // namespace pv
