#include "src/editor/graph_drawing.h"

#include "src/editor/card_frame.h"
#include "src/editor/draw_helpers.h"
#include "src/editor/graph_editing.h"
#include "src/editor/graph_geometry.h"
#include "src/engine/biquad.h"
#include "src/params.h"
#include "src/spectrum/note_name.h"
#include "src/spectrum/resonance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace pv {

namespace {

constexpr int METER_SEGMENTS = 48;
constexpr int CURVE_POINTS = 201;

constexpr ImU32 WHITE = rgb(255, 255, 255);
constexpr ImU32 READOUT_GREY = rgb(165, 172, 185);
constexpr ImU32 READOUT_RED = rgb(248, 113, 113);
constexpr ImU32 CURVE_LINE = rgb(250, 204, 21);
constexpr ImU32 GRAPH_BACKGROUND = rgb(14, 16, 21);

// A renderer that cannot offset vertices addresses only 65,536 of them per draw list with 16-bit
// indices, and the toolkit aborts beyond. The spectrogram (up to 53,760 vertices) then leaves
// this many for what the graph draws after it: two spectra and the frozen one, the curve, grids,
// labels, markers and eight dynamic handles take about 15,000.
constexpr unsigned SPECTROGRAM_VERTEX_RESERVE = 20000;

// A peak meter's level in dB, -60..+3.
float meter_level(float peak) {
    return std::clamp(20.f * std::log10(std::fmax(peak, 0.00001f)), -60.f, 3.f);
}

// A colour channel or alpha from a float: clamped to 0..255, truncated. NaN gives 0. Written
// out rather than with fmin and fmax, which are calls here, four for each of 13,440 cells.
int channel(float v) {
    return v > 0.f ? static_cast<int>(v < 255.f ? v : 255.f) : 0;
}

ImU32 with_alpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

// An opaque colour at half strength, as a toolkit with premultiplied colours halves all four
// channels (trunc(c x 0.5 + 0.5), alpha 128), given back unmultiplied.
ImU32 half_strength(ImU32 colour) {
    auto half = [&](int shift) {
        return static_cast<int>(((colour >> shift) & 0xFF) * 0.5f + 0.5f);
    };
    const int a = half(IM_COL32_A_SHIFT);
    auto unmultiply = [&](int shift) {
        return static_cast<int>(std::lround(half(shift) * 255.0 / a));
    };
    return IM_COL32(unmultiply(IM_COL32_R_SHIFT), unmultiply(IM_COL32_G_SHIFT),
                    unmultiply(IM_COL32_B_SHIFT), a);
}

void draw_readout(ImDrawList& painter, const GraphRects& rects, float level_l, float level_r) {
    const float v = std::fmax(level_l, level_r);
    const ImVec2 anchor((rects.s.Min.x + rects.r.Max.x) * 0.5f, rects.r.Min.y + 8.f);
    if (v > -59.f)
        paint_text(painter, anchor, Align::Centre, Align::Centre, fixed_text(v, 1), 9.5f,
                   v > 0.f ? READOUT_RED : READOUT_GREY);
    else
        paint_text(painter, anchor, Align::Centre, Align::Centre, "-inf", 9.5f, READOUT_GREY);
}

// One bar of 48 segments from the bottom; `left` is the bar's left edge.
void draw_bar(ImDrawList& painter, const ImRect& r, float left, float width, float level) {
    const float h = std::fmax(r.Max.y - (r.Min.y + 18.f) - 4.f, 20.f);
    const float pitch = h / METER_SEGMENTS;
    const float sh = std::fmax(pitch - 1.2f, 1.f);
    const int lit =
        static_cast<int>(std::round(std::clamp((level + 60.f) / 63.f, 0.f, 1.f) * METER_SEGMENTS));
    for (int i = 0; i < METER_SEGMENTS; ++i) {
        const float share = static_cast<float>(i) / METER_SEGMENTS;
        ImU32 colour = rgb(24, 28, 34);
        if (i < lit)
            colour = share > 0.92f   ? rgb(239, 68, 68)
                     : share > 0.72f ? rgb(234, 179, 8)
                                     : rgb(101, 163, 13);
        const float bottom = r.Max.y - 4.f - static_cast<float>(i) * pitch;
        painter.AddRectFilled(ImVec2(left, bottom - sh), ImVec2(left + width, bottom), colour);
    }
}

void draw_meters(ImDrawList& painter, const GraphRects& rects, float peak_l, float peak_r) {
    painter.AddRectFilled(rects.s.Min, rects.s.Max, rgb(12, 14, 18));
    const float level_l = meter_level(peak_l);
    const float level_r = meter_level(peak_r);
    draw_readout(painter, rects, level_l, level_r);
    const float xs = rects.s.Min.x;
    const float bw = (rects.r.Max.x - xs - 6.f) / 2.f;
    draw_bar(painter, rects.r, xs + 2.f, bw, level_l);
    draw_bar(painter, rects.r, xs + 4.f + bw, bw, level_r);
}

// The colour of a spectrogram cell at `level` dB, or none for a cell that is not drawn.
std::optional<ImU32> cell_colour(float level) {
    if (!(level > -72.f))
        return std::nullopt;
    const float v = std::clamp((level + 72.f) / 68.f, 0.f, 1.f);
    if (v <= 0.72f) {
        const int a = channel(105.f * v);
        if (a == 0)
            return std::nullopt; // fully transparent
        return IM_COL32(channel(30.f + 140.f * v), channel(90.f + 130.f * v),
                        channel(180.f - 60.f * v), a);
    }
    const float t = std::clamp((v - 0.72f) / 0.28f, 0.f, 1.f);
    return IM_COL32(250, channel(204.f - 120.f * t), channel(40.f * (1.f - t)), channel(135.f * v));
}

// A translucent colour as it shows over an opaque one, made opaque (to the nearest channel).
ImU32 over(ImU32 colour, ImU32 below) {
    const ImU32 a = (colour >> IM_COL32_A_SHIFT) & 0xFF;
    auto mix = [&](int shift) {
        const ImU32 c = (colour >> shift) & 0xFF;
        const ImU32 b = (below >> shift) & 0xFF;
        return (c * a + b * (255 - a) + 127) / 255;
    };
    return IM_COL32(mix(IM_COL32_R_SHIFT), mix(IM_COL32_G_SHIFT), mix(IM_COL32_B_SHIFT), 255);
}

// Only the graph's background lies under the cells, so each is painted opaque in the colour its
// translucent one gives over it: where neighbours overlap by their half point the later one
// covers the earlier, instead of the two blending twice into a visible grid of lines.
void draw_spectrogram(ImDrawList& painter, const ImRect& g, const SpectrumAnalyzer& post) {
    constexpr std::size_t rows = SpectrumAnalyzer::kHistoryRows;
    constexpr std::size_t bands = SpectrumAnalyzer::kHistoryBands;
    const float cw = g.GetWidth() / bands;
    const float ch = g.GetHeight() / rows;
    std::size_t room = rows * bands;
    if (sizeof(ImDrawIdx) == 2 && (painter.Flags & ImDrawListFlags_AllowVtxOffset) == 0) {
        const unsigned budget = (1u << 16) - SPECTROGRAM_VERTEX_RESERVE;
        const unsigned used = painter._VtxCurrentIdx;
        room = used < budget ? std::min<std::size_t>(room, (budget - used) / 4) : 0;
    }
    if (room == 0)
        return;
    // One mesh for all cells: room for every one, and what the skipped ones leave given back.
    painter.PrimReserve(static_cast<int>(room * 6), static_cast<int>(room * 4));
    std::size_t drawn = 0;
    for (std::size_t k = 0; k < rows && drawn < room; ++k) {
        // The oldest row at the top, the newest at the bottom.
        const auto& row = post.spectrogram[(post.spectrogram_row + k) % rows];
        const float top = g.Min.y + static_cast<float>(k) * ch;
        for (std::size_t j = 0; j < bands && drawn < room; ++j) {
            const std::optional<ImU32> colour = cell_colour(row[j]);
            if (!colour)
                continue;
            const float left = g.Min.x + static_cast<float>(j) * cw;
            // Half a point wider and taller, so that neighbours overlap and no seams show.
            painter.PrimRect(ImVec2(left, top), ImVec2(left + cw + 0.5f, top + ch + 0.5f),
                             over(*colour, GRAPH_BACKGROUND));
            ++drawn;
        }
    }
    painter.PrimUnreserve(static_cast<int>((room - drawn) * 6),
                          static_cast<int>((room - drawn) * 4));
}

void draw_grids(ImDrawList& painter, const ImRect& g) {
    constexpr std::array<int, 10> freqs{20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    for (int f : freqs) {
        const float x = freq_to_x(g, std::clamp(static_cast<float>(f), 20.f, 20000.f));
        painter.AddLine(ImVec2(x, g.Min.y), ImVec2(x, g.Max.y), rgb(26, 30, 38), 1.f);
        const std::string text = f < 1000 ? std::to_string(f) : std::to_string(f / 1000) + "k";
        paint_text(painter, ImVec2(x + 3.f, g.Max.y - 10.f), Align::Start, Align::Centre, text,
                   10.f, rgb(100, 108, 122));
    }
    constexpr std::array<int, 9> gains{-12, -9, -6, -3, 0, 3, 6, 9, 12};
    for (int db : gains) {
        const float y = gain_to_y(g, static_cast<float>(db));
        painter.AddLine(ImVec2(g.Min.x, y), ImVec2(g.Max.x, y),
                        db == 0 ? rgb(62, 70, 84) : rgb(25, 29, 36), 1.f);
        const std::string text = db > 0 ? "+" + std::to_string(db) : std::to_string(db);
        paint_text(painter, ImVec2(g.Max.x - 6.f, y), Align::End, Align::Centre, text, 9.5f,
                   rgb(195, 165, 75));
    }
}

// One spectrum: its fill down to the graph's bottom, if it has one, then its line.
void draw_spectrum(ImDrawList& painter, const ImRect& g, float rate, std::span<const float> levels,
                   std::optional<ImU32> fill, ImU32 line, float width) {
    const std::vector<ImVec2> points = spectrum_points(rate, g, levels);
    if (points.size() < 2)
        return;
    if (fill)
        fill_under_curve(painter, points, g.Max.y, *fill);
    painter.AddPolyline(points.data(), static_cast<int>(points.size()), line, ImDrawFlags_None,
                        width);
}

void draw_spectra(ImDrawList& painter, const ImRect& g, float rate, const EditorState& state) {
    if (state.analyzer_source != AnalyzerSource::Post)
        draw_spectrum(painter, g, rate, state.pre_analyzer.smoothed_db, rgba(185, 165, 130, 20),
                      rgba(200, 180, 145, 95), 1.0f);
    if (state.analyzer_source != AnalyzerSource::Pre)
        draw_spectrum(painter, g, rate, state.post_analyzer.smoothed_db, rgba(150, 158, 175, 30),
                      rgba(180, 188, 205, 130), 1.1f);
    if (state.frozen && state.frozen_spectrum.size() == SpectrumAnalyzer::kBins)
        draw_spectrum(painter, g, rate, state.frozen_spectrum, std::nullopt,
                      rgba(56, 189, 248, 190), 1.4f);
}

struct Section {
    BiquadCoeffs c;
    bool cascade;
};

// The summed response of the enabled bands, designed as the engine designs them, with the
// bands' live dynamic offsets.
void draw_response(ImDrawList& painter, const ImRect& g, float rate, const EditorState& state,
                   const EqParams& params, const SharedDynGains& dyn_gain_offsets) {
    std::array<Section, kBandCount> sections{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < params.bands.size(); ++i) {
        const BandParams& b = params.bands[i];
        if (!b.en.plain())
            continue;
        const int32_t index = b.shape.plain();
        const uint32_t shape = index >= 0 && index < 7 ? static_cast<uint32_t>(index) : 0u;
        const float offset = (*dyn_gain_offsets)[i].load(std::memory_order_relaxed);
        const float gain = std::clamp(b.gain.plain() + offset, -24.f, 24.f);
        const bool cut = shape == static_cast<uint32_t>(BandShape::LowCut) ||
                         shape == static_cast<uint32_t>(BandShape::HighCut);
        sections[count++] = {design_biquad(shape, b.freq.plain(), b.q.plain(), gain, rate),
                             cut && b.slope.plain() == 1};
    }

    std::array<ImVec2, CURVE_POINTS> curve;
    const float w = g.GetWidth();
    for (int i = 0; i < CURVE_POINTS; ++i) {
        const float x = g.Min.x + static_cast<float>(i) / (CURVE_POINTS - 1) * w;
        const float f = x_to_freq(g, x);
        const float omega = 6.2831855f * f / std::fmax(rate, 8000.f);
        const float c1 = std::cos(omega), s1 = std::sin(omega);
        const float c2 = std::cos(2.f * omega), s2 = std::sin(2.f * omega);
        float sum = 0.f;
        for (std::size_t k = 0; k < count; ++k) {
            const BiquadCoeffs& c = sections[k].c;
            const float nr = c.b0 + c.b1 * c1 + c.b2 * c2;
            const float ni = c.b1 * s1 + c.b2 * s2;
            const float dr = 1.f + c.a1 * c1 + c.a2 * c2;
            const float di = c.a1 * s1 + c.a2 * s2;
            const float h2 = (nr * nr + ni * ni) / std::fmax(dr * dr + di * di, 1e-18f);
            const float level = 10.f * std::log10(std::fmax(h2, 1e-12f));
            sum += sections[k].cascade ? 2.f * level : level;
        }
        curve[static_cast<std::size_t>(i)] = ImVec2(x, gain_to_y(g, std::clamp(sum, -15.f, 15.f)));
    }

    ImU32 fill = CURVE_LINE;
    if (state.selected_band && *state.selected_band < params.bands.size())
        fill = band_colour(params.bands[*state.selected_band].mode.plain());
    fill_under_curve(painter, curve, g.Max.y - g.GetHeight() / 2.f, with_alpha(fill, 34));
    painter.AddPolyline(curve.data(), static_cast<int>(curve.size()), CURVE_LINE, ImDrawFlags_None,
                        2.2f);
}

// The selected band's harmonics 2, 3 and 4 that lie within 20 kHz.
void draw_harmonics(ImDrawList& painter, const ImRect& g, const EditorState& state,
                    const EqParams& params) {
    if (!state.selected_band || *state.selected_band >= params.bands.size())
        return;
    const BandParams& b = params.bands[*state.selected_band];
    if (!b.en.plain())
        return;
    const float f = b.freq.plain();
    for (int n = 2; n <= 4; ++n) {
        const float h = static_cast<float>(n) * f;
        if (!(h <= 20000.f))
            continue;
        const float x = freq_to_x(g, std::fmax(h, 20.f));
        painter.AddLine(ImVec2(x, g.Min.y + 14.f), ImVec2(x, g.Max.y - 18.f),
                        rgba(245, 185, 65, 55), 1.f);
        paint_text(painter, ImVec2(x + 2.f, g.Min.y + 10.f), Align::Start, Align::Centre,
                   std::to_string(n) + "x " + note_name(h), 8.5f, rgba(245, 185, 65, 145));
    }
}

void draw_handles(ImDrawList& painter, const ImRect& g, const EditorState& state,
                  const EqParams& params, const SharedDynGains& dyn_gain_offsets) {
    for (std::size_t i = 0; i < params.bands.size(); ++i) {
        const BandParams& b = params.bands[i];
        if (!b.en.plain())
            continue;
        const ImU32 c = band_colour(b.mode.plain());
        const float gain = b.gain.plain();
        const ImVec2 centre = handle_centre(g, b.freq.plain(), gain);
        const float dyn = b.dyn.plain();
        if (std::fabs(dyn) > 0.1f) {
            const float end = gain_to_y(g, std::clamp(gain + dyn, -15.f, 15.f));
            painter.AddLine(centre, ImVec2(centre.x, end), half_strength(c), 2.f);
            const float offset = (*dyn_gain_offsets)[i].load(std::memory_order_relaxed);
            if (std::fabs(offset) > 0.08f)
                painter.AddCircleFilled(
                    ImVec2(centre.x, gain_to_y(g, std::clamp(gain + offset, -15.f, 15.f))), 3.5f,
                    WHITE);
        }
        float radius = 6.5f;
        if (state.selected_band == i) {
            painter.AddCircleFilled(centre, 13.5f, with_alpha(c, 50));
            painter.AddCircle(centre, 10.5f, WHITE, 0, 1.8f);
            radius = 8.5f;
        }
        painter.AddCircleFilled(centre, radius, c);
    }
}

} // namespace

std::vector<ImVec2> spectrum_points(float rate, const ImRect& q, std::span<const float> levels) {
    const std::size_t bins = std::min<std::size_t>(levels.size(), SpectrumAnalyzer::kBins);
    std::vector<ImVec2> points;
    points.reserve(bins);
    const float height = q.Max.y - q.Min.y;
    for (std::size_t i = 1; i < bins; ++i) {
        const float f = bin_frequency(i, rate);
        if (!(f >= 20.f && f <= 20000.f))
            continue;
        const float x = freq_to_x(q, f);
        const float y = q.Max.y - height * std::clamp((levels[i] + 84.f) / 84.f, 0.f, 1.f);
        points.emplace_back(x, y);
    }
    return points;
}

void fill_under_curve(ImDrawList& painter, std::span<const ImVec2> points, float baseline,
                      ImU32 colour) {
    if (points.size() < 2)
        return;
    const int n = static_cast<int>(points.size());
    painter.PrimReserve(6 * (n - 1), 2 * n);
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    const auto base = static_cast<ImDrawIdx>(painter._VtxCurrentIdx);
    for (const ImVec2& p : points) {
        painter.PrimWriteVtx(p, uv, colour);
        painter.PrimWriteVtx(ImVec2(p.x, baseline), uv, colour);
    }
    for (int k = 0; k + 1 < n; ++k) {
        const auto v = static_cast<ImDrawIdx>(base + 2 * k);
        painter.PrimWriteIdx(v);
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(v + 1));
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(v + 2));
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(v + 1));
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(v + 3));
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(v + 2));
    }
}

void draw_graph(float peak_l, float peak_r, EditorState& state, float rate, const EqParams& params,
                const SharedDynGains& dyn_gain_offsets, gui::ParamEditContext& edits,
                platform::UiContext&) {
    // The graph area senses both buttons; one painter, clipped to R, serves every drawing.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const GraphRects rects =
        graph_rects(ImRect(origin, ImVec2(origin.x + avail.x, origin.y + avail.y)));
    const ImRect& g = rects.g;
    ImGui::SetCursorScreenPos(g.Min);
    const bool pressed = ImGui::InvisibleButton(
        "##graph", ImVec2(std::fmax(g.GetWidth(), 1.f), std::fmax(g.GetHeight(), 1.f)),
        ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const GraphInput input = read_graph_input(pressed);
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.PushClipRect(rects.r.Min, rects.r.Max, true);

    // Back to front. The curve shows the values as they were before this frame's edits; the
    // markers and handles after the editing show them as they are after.
    draw_meters(painter, rects, peak_l, peak_r);
    painter.AddRectFilled(g.Min, g.Max, GRAPH_BACKGROUND);
    if (state.view_mode == ViewMode::HistoryView)
        draw_spectrogram(painter, g, state.post_analyzer);
    draw_grids(painter, g);
    draw_spectra(painter, g, rate, state);
    draw_response(painter, g, rate, state, params, dyn_gain_offsets);
    edit_graph(g, input, state, params, edits);
    draw_harmonics(painter, g, state, params);
    draw_handles(painter, g, state, params, dyn_gain_offsets);

    painter.PopClipRect();
    // The card is a floating area of its own, above the graph.
    show_band_card_frame(state, params, edits);
}

} // namespace pv
