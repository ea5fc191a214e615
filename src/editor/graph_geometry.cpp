#include "src/editor/graph_geometry.h"

#include <algorithm>
#include <cmath>

namespace pv {

GraphRects graph_rects(const ImRect& available) {
    const ImRect& r = available;
    const float xs = std::max(r.Min.x + 100.f, r.Max.x - METER_STRIP_WIDTH);
    return {r, ImRect(xs, r.Min.y, r.Max.x, r.Max.y), ImRect(r.Min, ImVec2(xs, r.Max.y))};
}

float freq_to_x(const ImRect& g, float freq_hz) {
    return g.Min.x + (std::log(freq_hz) - LN_20) / LN_1000 * g.GetWidth();
}

float gain_to_y(const ImRect& g, float gain_db) {
    return g.Max.y - (gain_db + 15.f) / 30.f * g.GetHeight();
}

float x_to_freq(const ImRect& g, float x) {
    const float t = std::clamp((x - g.Min.x) / g.GetWidth(), 0.f, 1.f);
    return std::exp(LN_20 + t * LN_1000);
}

float y_to_gain(const ImRect& g, float y) {
    return std::clamp((g.Max.y - y) / g.GetHeight(), 0.f, 1.f) * 30.f - 15.f;
}

ImVec2 handle_centre(const ImRect& g, float freq_hz, float gain_db) {
    return {freq_to_x(g, std::clamp(freq_hz, 20.f, 20000.f)),
            gain_to_y(g, std::clamp(gain_db, -15.f, 15.f))};
}

} // namespace pv
