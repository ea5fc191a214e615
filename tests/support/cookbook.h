#pragma once
// The audio EQ cookbook's sections, written apart from the engine with the engine's clamps, for
// any precision: in double as the reference, in single in the order of the design. Shapes by
// the engine's index: 0 bell, 1 low shelf, 2 high shelf, 3 low cut, 4 high cut, 5 notch, 6 band
// pass.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace pv::test {

template <class T>
struct Raw {
    T b0, b1, b2, a0, a1, a2;
};

template <class T>
Raw<T> cookbook(int shape, T f, T q, T gain_db, T rate) {
    const T fs = std::max(rate, T(8000));
    f = std::min(std::max(f, T(15)), T(0.47) * fs);
    q = std::min(std::max(q, T(0.1)), T(24));
    const T w = T(2 * std::numbers::pi) * f / fs;
    const T c = std::cos(w);
    const T al = std::sin(w) / (2 * q);
    const T a = std::pow(T(10), gain_db / 40);
    const T sa = 2 * std::sqrt(a) * al;
    switch (shape) {
    case 0:
        return {1 + al * a, -2 * c, 1 - al * a, 1 + al / a, -2 * c, 1 - al / a};
    case 1:
        return {a * ((a + 1) - (a - 1) * c + sa), 2 * a * ((a - 1) - (a + 1) * c),
                a * ((a + 1) - (a - 1) * c - sa), (a + 1) + (a - 1) * c + sa,
                -2 * ((a - 1) + (a + 1) * c),     (a + 1) + (a - 1) * c - sa};
    case 2:
        return {a * ((a + 1) + (a - 1) * c + sa), -2 * a * ((a - 1) + (a + 1) * c),
                a * ((a + 1) + (a - 1) * c - sa), (a + 1) - (a - 1) * c + sa,
                2 * ((a - 1) - (a + 1) * c),      (a + 1) - (a - 1) * c - sa};
    case 3:
        return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al};
    case 4:
        return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al};
    case 5:
        return {1, -2 * c, 1, 1 + al, -2 * c, 1 - al};
    default:
        return {al, 0, -al, 1 + al, -2 * c, 1 - al};
    }
}

inline std::complex<double> response(double b0, double b1, double b2, double a0, double a1,
                                     double a2, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
    return (b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1);
}

} // namespace pv::test
