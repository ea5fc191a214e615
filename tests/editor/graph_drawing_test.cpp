// What the graph paints, read back from the central panel's draw list in the headless editor:
// rectangles, axes, meters, spectra, spectrogram, the summed response against the cookbook in
// double precision, harmonic markers and the band handles.
#include "src/editor/card_frame.h"
#include "src/editor/graph_drawing.h"
#include "src/editor/graph_geometry.h"
#include "tests/editor/draw_probe.h"
#include "tests/support/cookbook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <numbers>

namespace pv::test {
namespace {

constexpr ImU32 YELLOW = IM_COL32(250, 204, 21, 255);
constexpr ImU32 GREEN = IM_COL32(74, 222, 128, 255);
constexpr ImU32 BLUE = IM_COL32(56, 189, 248, 255);
constexpr ImU32 WHITE = IM_COL32(255, 255, 255, 255);

ImU32 alpha(ImU32 c, int a) {
    return (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(a) << IM_COL32_A_SHIFT);
}

// The central panel's vertices of the latest frame: the graph and the meter strip.
std::vector<ImDrawVert> panel_vertices(const HeadlessEditor& h) {
    return vertices(h, central_panel());
}

// The first place of a text in the central panel, in the editor's monospace font at `size`.
std::optional<DrawnText> panel_text(HeadlessEditor& h, std::string_view text, float size) {
    const std::vector<DrawnText> found = find_drawn_text(
        h, std::string(text), font_of(h, platform::FontStyle::Monospace, size), central_panel());
    if (found.empty())
        return std::nullopt;
    return found.front();
}

TEST(GraphGeometry, RectanglesAxesAndTheirInverses) {
    struct Case {
        ImRect r, s, g;
    };
    const Case cases[] = {
        // 900 x 500 without a side panel; 760 x 420 with it; a panel narrower than 128.
        {{0, 36, 900, 472}, {872, 36, 900, 472}, {0, 36, 872, 472}},
        {{0, 36, 545, 392}, {517, 36, 545, 392}, {0, 36, 517, 392}},
        {{10, 0, 120, 50}, {110, 0, 120, 50}, {10, 0, 110, 50}},
    };
    for (const Case& c : cases) {
        const GraphRects got = graph_rects(c.r);
        for (auto [a, b] : {std::pair{got.s, c.s}, std::pair{got.g, c.g}, std::pair{got.r, c.r}}) {
            EXPECT_EQ(a.Min.x, b.Min.x);
            EXPECT_EQ(a.Min.y, b.Min.y);
            EXPECT_EQ(a.Max.x, b.Max.x);
            EXPECT_EQ(a.Max.y, b.Max.y);
        }
    }
    const ImRect g(G_LEFT, G_TOP, G_RIGHT, G_BOTTOM);
    EXPECT_FLOAT_EQ(freq_to_x(g, 20.f), 0.f);
    EXPECT_NEAR(freq_to_x(g, 20000.f), 872.f, 1e-3);
    EXPECT_NEAR(freq_to_x(g, 1000.f), x_of(1000.0), 1e-3);
    EXPECT_FLOAT_EQ(gain_to_y(g, -15.f), 472.f);
    EXPECT_FLOAT_EQ(gain_to_y(g, 0.f), 254.f);
    EXPECT_FLOAT_EQ(gain_to_y(g, 15.f), 36.f);
    // The right edge gives the single-precision e^(ln 20 + ln 1000), just under 20 kHz; beyond
    // the edges the inverses hold the edge values.
    EXPECT_EQ(x_to_freq(g, 872.f), 19999.992f);
    EXPECT_LT(x_to_freq(g, 872.f), 20000.f);
    EXPECT_EQ(x_to_freq(g, 5000.f), 19999.992f);
    EXPECT_FLOAT_EQ(x_to_freq(g, -3.f), 20.f);
    EXPECT_NEAR(x_to_freq(g, static_cast<float>(x_of(440.0))), 440.f, 0.01f);
    EXPECT_FLOAT_EQ(y_to_gain(g, 36.f), 15.f);
    EXPECT_FLOAT_EQ(y_to_gain(g, 254.f), 0.f);
    EXPECT_FLOAT_EQ(y_to_gain(g, 600.f), -15.f);
}

TEST(GraphGeometry, TheStripTheGraphAndTheCardSitWhereTheWindowPutsThem) {
    HeadlessEditor h;
    h.set_band(3, {.freq = 2000.f});
    h.state().selected_band = 3;
    h.run_frames(2);
    const auto v = panel_vertices(h);
    struct Fill {
        ImU32 colour;
        float x0, y0, x1, y1;
    };
    for (const Fill& f : {Fill{IM_COL32(12, 14, 18, 255), 872, 36, 900, 472},  // the strip
                          Fill{IM_COL32(14, 16, 21, 255), 0, 36, 872, 472}}) { // the graph
        const auto r = rects_of(v, f.colour);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ((std::array{r[0].min.x, r[0].min.y, r[0].max.x, r[0].max.y}),
                  (std::array{f.x0, f.y0, f.x1, f.y1}));
    }
    // The card's bottom centre: 14 left of the window's centre, 34 above its bottom edge.
    h.session.with_current([] {
        ImGuiWindow* card = ImGui::FindWindowByName(CARD_AREA_ID);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->Active);
        EXPECT_FLOAT_EQ(card->Pos.x + card->Size.x * 0.5f, 436.f);
        EXPECT_FLOAT_EQ(card->Pos.y + card->Size.y, 466.f);
    });
}

TEST(SpectrumPoints, KeepsTheBinsBetween20HzAnd20kHzAndClampsTheLevels) {
    struct Case {
        float rate;
        std::size_t count; // bins 1..count
    };
    const ImRect q(100, 50, 500, 250);
    for (const Case& c : {Case{44100.f, 928}, Case{48000.f, 853}, Case{96000.f, 426}}) {
        SCOPED_TRACE(c.rate);
        std::vector<float> levels(1024);
        for (std::size_t i = 0; i < levels.size(); ++i)
            levels[i] = i % 3 == 0 ? -100.f : i % 3 == 1 ? 12.f : -42.f;
        const std::vector<ImVec2> p = spectrum_points(c.rate, q, levels);
        ASSERT_EQ(p.size(), c.count);
        for (std::size_t k = 0; k < p.size(); ++k) {
            const std::size_t bin = k + 1;
            const double f = static_cast<double>(bin) * c.rate / 2048.0;
            EXPECT_NEAR(p[k].x, 100.0 + std::log(f / 20.0) / std::log(1000.0) * 400.0, 2e-3);
            // -84 dB and below on the bottom edge, 0 dB and above on the top.
            const float y = bin % 3 == 0 ? 250.f : bin % 3 == 1 ? 50.f : 150.f;
            EXPECT_FLOAT_EQ(p[k].y, y);
        }
    }
    EXPECT_TRUE(spectrum_points(44100.f, q, std::vector<float>(1, 0.f)).empty());
}

// The left and right bars' lit segments by colour.
struct BarCounts {
    int green = 0, yellow = 0, red = 0, unlit = 0;
    friend bool operator==(const BarCounts&, const BarCounts&) = default;
};
std::ostream& operator<<(std::ostream& os, const BarCounts& c) {
    return os << c.green << " green, " << c.yellow << " yellow, " << c.red << " red, " << c.unlit
              << " unlit";
}

TEST(GraphMeters, ReadoutAndSegmentsFollowTheLouderAndEachChannel) {
    struct Case {
        float peak_l, peak_r;
        const char* text;
        ImU32 colour;
        BarCounts left, right;
    };
    const ImU32 grey = IM_COL32(165, 172, 185, 255);
    const ImU32 red = IM_COL32(248, 113, 113, 255);
    const Case cases[] = {
        {0.f, 0.f, "-inf", grey, {0, 0, 0, 48}, {0, 0, 0, 48}},
        {1.f, 0.f, "0.0", grey, {35, 10, 1, 2}, {0, 0, 0, 48}},
        {0.f, 2.f, "3.0", red, {0, 0, 0, 48}, {35, 10, 3, 0}},
        {1.4125376f, 0.001f, "3.0", red, {35, 10, 3, 0}, {0, 0, 0, 48}},
        {0.0010000f, 0.00113501f, "-58.9", grey, {0, 0, 0, 48}, {1, 0, 0, 47}},
        {0.00105925f, 0.f, "-inf", grey, {0, 0, 0, 48}, {0, 0, 0, 48}}, // -59.5 dB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.peak_l << " / " << c.peak_r);
        HeadlessEditor h;
        h.peak_l->store(c.peak_l);
        h.peak_r->store(c.peak_r);
        h.run_frames(1);
        // Centred on (886, 44); the glyphs lie within the text's line box.
        const auto text = panel_text(h, c.text, 9.5f);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->colour, c.colour);
        EXPECT_NEAR(text->rect.GetCenter().x, 886.f, 1.f);
        EXPECT_NEAR(text->rect.GetCenter().y, 44.f, 3.f);
        const auto v = panel_vertices(h);
        EXPECT_TRUE(positions_of(v, c.colour == red ? grey : red).empty());
        // Segment i of 48 is 7.425 high at a pitch of 8.625 from 4 above the bottom; the bars
        // are 11 wide from 874 and 887.
        auto count = [&](float left) {
            BarCounts n;
            for (auto [colour, field] : {std::pair{IM_COL32(101, 163, 13, 255), &BarCounts::green},
                                         std::pair{IM_COL32(234, 179, 8, 255), &BarCounts::yellow},
                                         std::pair{IM_COL32(239, 68, 68, 255), &BarCounts::red},
                                         std::pair{IM_COL32(24, 28, 34, 255), &BarCounts::unlit}})
                for (const RectShape& r : rects_of(v, colour)) {
                    if (r.min.x != left)
                        continue;
                    EXPECT_FLOAT_EQ(r.max.x, left + 11.f);
                    const double i = (468.0 - r.max.y) / 8.625;
                    EXPECT_NEAR(i, std::round(i), 1e-3);
                    EXPECT_NEAR(r.max.y - r.min.y, 7.425, 1e-3);
                    ++(n.*field);
                }
            return n;
        };
        EXPECT_EQ(count(874.f), c.left);
        EXPECT_EQ(count(887.f), c.right);
    }
}

// The audio EQ cookbook, in double precision: one section's level in dB at f.
double cookbook_db(int shape, double f0, double q, double gain_db, double fs, double f) {
    const Raw<double> r = cookbook<double>(shape, f0, q, gain_db, fs);
    return 20.0 * std::log10(std::abs(response(r.b0, r.b1, r.b2, r.a0, r.a1, r.a2, f, fs)));
}

TEST(GraphCurve, NoBandIsAFlatLineOnZeroDbWithoutHandlesMarkersOrCard) {
    HeadlessEditor h;
    // A selected band that is off still colours the fill.
    h.set_band(2, {.en = false, .mode = 1});
    h.state().selected_band = 2;
    h.run_frames(2);
    const auto v = panel_vertices(h);
    const auto curve = stroke_points(positions_of(v, YELLOW));
    ASSERT_EQ(curve.size(), 201u); // the line alone: nothing else is drawn in the band colour
    for (const ImVec2& p : curve)
        EXPECT_NEAR(p.y, 254.f, 1e-4);
    const auto fill = positions_of(v, alpha(GREEN, 34));
    EXPECT_EQ(fill.size(), 402u);
    for (const ImVec2& p : fill)
        EXPECT_NEAR(p.y, 254.f, 1e-4);
    EXPECT_TRUE(positions_of(v, alpha(YELLOW, 34)).empty());
    EXPECT_TRUE(positions_of(v, WHITE).empty());
    EXPECT_FALSE(panel_text(h, "2x", 8.5f));
    for (const DrawListCopy& list : h.draw_lists)
        EXPECT_EQ(list.owner.find(CARD_AREA_ID), std::string::npos);
}

TEST(GraphCurve, TheSummedResponseIsTheCookbooksAtTheEditorsRate) {
    struct Section {
        Band band;
        float live_offset = 0.f;
    };
    struct Case {
        const char* what;
        float host_rate;
        std::vector<Section> sections;
    };
    // 632.4555 Hz is the curve's middle point, 20 x sqrt(1000).
    const Case cases[] = {
        {"24 dB/oct low cut",
         44100.f,
         {{{.freq = 632.4555f, .q = 0.707f, .shape = 3, .slope = 1}}}},
        {"bell with its live offset and a 12 dB/oct high cut, at 48 kHz",
         48000.f,
         {{{.freq = 1000.f, .gain = 6.f, .q = 2.f, .mode = 1, .dyn = -6.f}, -3.f},
          {{.freq = 8000.f, .q = 0.707f, .shape = 4}}}},
        {"shelves below the editor's floor of 44.1 kHz",
         32000.f,
         {{{.freq = 200.f, .gain = 4.f, .q = 0.707f, .shape = 1}},
          {{.freq = 6000.f, .gain = -5.f, .q = 1.f, .shape = 2, .slope = 1}}}},
        {"24 dB/oct high cut at 96 kHz",
         96000.f,
         {{{.freq = 3000.f, .q = 1.5f, .shape = 4, .slope = 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessEditor h;
        h.host_sample_rate->store(c.host_rate);
        for (std::size_t i = 0; i < c.sections.size(); ++i) {
            // Stereo bands only would draw their handles in the line's colour.
            Band b = c.sections[i].band;
            b.mode = 1;
            h.set_band(i, b);
            (*h.dyn_gain_offsets)[i].store(c.sections[i].live_offset);
        }
        h.run_frames(1);
        const auto curve = stroke_points(positions_of(panel_vertices(h), YELLOW));
        ASSERT_EQ(curve.size(), 201u);
        const double rate = std::max<double>(c.host_rate, 44100.0);
        for (std::size_t i = 0; i < curve.size(); ++i) {
            const double f = 20.0 * std::pow(1000.0, static_cast<double>(i) / 200.0);
            double sum = 0;
            for (const Section& s : c.sections) {
                const Band& b = s.band;
                const double level =
                    cookbook_db(b.shape, b.freq, b.q, b.gain + s.live_offset, rate, f);
                sum += b.slope == 1 && (b.shape == 3 || b.shape == 4) ? 2 * level : level;
            }
            EXPECT_NEAR(curve[i].x, 872.0 * static_cast<double>(i) / 200.0, 1e-3) << i;
            EXPECT_NEAR(curve[i].y, y_of(std::clamp(sum, -15.0, 15.0)), 0.05) << i << ", " << f;
        }
        if (c.sections.size() == 1 && c.sections[0].band.shape == 3) {
            // Two identical sections of -3 dB each at the cut's frequency.
            EXPECT_NEAR(curve[100].y, y_of(-6.0), 0.05 * 436 / 30);
        }
    }
}

TEST(GraphMarkers, HarmonicsOfTheSelectedBandUpTo20kHz) {
    struct Case {
        float freq;
        std::vector<std::pair<float, const char*>> markers;
    };
    const Case cases[] = {
        {5000.f, {{10000.f, "2x D#9"}, {15000.f, "3x A#9"}, {20000.f, "4x D#10"}}},
        {7000.f, {{14000.f, "2x A9"}}},
        {440.f, {{880.f, "2x A5"}, {1320.f, "3x E6"}, {1760.f, "4x A6"}}},
        {10500.f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freq);
        HeadlessEditor h;
        h.set_band(4, {.freq = c.freq, .mode = 2});
        h.state().selected_band = 4;
        h.run_frames(1);
        // A one-point line is drawn as two vertices each side of its two ends (offset half a
        // point by the toolkit), 14 below the top and 18 above the bottom.
        const auto ends =
            stroke_points(positions_of(panel_vertices(h), IM_COL32(245, 185, 65, 55)));
        ASSERT_EQ(ends.size(), 2 * c.markers.size());
        for (std::size_t k = 0; k < c.markers.size(); ++k) {
            EXPECT_NEAR(ends[2 * k].x, x_of(c.markers[k].first) + 0.5, 1e-2);
            EXPECT_NEAR(ends[2 * k].y, 36.0 + 14.0 + 0.5, 1e-3);
            EXPECT_NEAR(ends[2 * k + 1].y, 472.0 - 18.0 + 0.5, 1e-3);
            // The painter's clip at the panel's right edge cuts a label that starts near it.
            const std::string_view text = c.markers[k].second;
            const auto label =
                panel_text(h, c.markers[k].first < 18000.f ? text : text.substr(0, 4), 8.5f);
            ASSERT_TRUE(label) << text;
            EXPECT_EQ(label->colour, IM_COL32(245, 185, 65, 145));
            EXPECT_NEAR(label->rect.Min.x, x_of(c.markers[k].first) + 2.0, 1.5);
        }
        if (c.markers.empty()) {
            EXPECT_FALSE(panel_text(h, "2x", 8.5f));
        }
        // A band that is off has none.
        h.set_band(4, {.en = false, .freq = c.freq});
        h.run_frames(1);
        EXPECT_TRUE(positions_of(panel_vertices(h), IM_COL32(245, 185, 65, 55)).empty());
    }
}

TEST(GraphHandles, PositionsSizesSelectionRangeLinesAndLiveDots) {
    struct Case {
        float gain, dyn, live;
        std::optional<float> line_to; // the range line's end, in dB
        std::optional<float> dot_at;
    };
    const Case cases[] = {
        {10.f, 8.f, 0.f, 15.f, {}},    // the range ends on the top edge
        {10.f, 0.1f, 5.f, {}, {}},     // not dynamic: neither, whatever the live offset
        {0.f, -6.f, -2.f, -6.f, -2.f}, // the dot follows the live offset
        {0.f, -6.f, 0.05f, -6.f, {}},  // too small a live offset
        {-3.f, 6.f, 0.09f, 3.f, -2.91f},
        {-20.f, 8.f, 1.f, -12.f, -15.f}, // drawn from the bottom edge, for a gain beyond it
    };
    // At half strength as the toolkit with premultiplied colours halves its four channels.
    const ImU32 half_yellow = IM_COL32(249, 203, 22, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gain << " dB, dyn " << c.dyn << ", live " << c.live);
        HeadlessEditor h;
        h.set_band(5, {.freq = 300.f, .gain = c.gain, .dyn = c.dyn});
        (*h.dyn_gain_offsets)[5].store(c.live);
        h.run_frames(1);
        const auto v = panel_vertices(h);
        const double hx = x_of(300.0), hy = y_of(std::clamp(c.gain, -15.f, 15.f));
        const auto line = stroke_points(positions_of(v, half_yellow));
        if (c.line_to) {
            ASSERT_EQ(line.size(), 2u);
            EXPECT_NEAR(line[0].x, hx + 0.5, 1e-2);
            EXPECT_NEAR(line[0].y, hy + 0.5, 1e-2);
            EXPECT_NEAR(line[1].y, y_of(*c.line_to) + 0.5, 1e-2);
        } else {
            EXPECT_TRUE(line.empty());
        }
        const auto dot = positions_of(v, WHITE);
        if (c.dot_at) {
            ASSERT_FALSE(dot.empty());
            EXPECT_NEAR(centroid(dot).x, hx, 0.5);
            EXPECT_NEAR(centroid(dot).y, y_of(*c.dot_at), 1e-2);
            for (const ImVec2& p : dot) // radius 3.5, its opaque rim half a point inside
                EXPECT_NEAR(std::hypot(p.x - hx, p.y - y_of(*c.dot_at)), 3.0, 0.05);
        } else {
            EXPECT_TRUE(dot.empty());
        }
    }

    // Selected: a halo at alpha 50, a white ring and a larger handle. Opaque rims lie half a
    // point inside a filled circle's radius and 0.4 either side of the 1.8-wide ring.
    HeadlessEditor h;
    h.set_band(0, {.freq = 100.f, .gain = 5.f, .mode = 2});
    h.set_band(1, {.freq = 2000.f, .gain = -5.f, .mode = 2});
    h.state().selected_band = 1;
    h.run_frames(1);
    const auto v = panel_vertices(h);
    auto rim = [&](ImU32 colour, double x, double y) {
        double lo = 1e9, hi = 0;
        for (const ImVec2& p : positions_of(v, colour)) {
            const double d = std::hypot(p.x - x, p.y - y);
            if (d < 20) {
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
        }
        return std::pair{lo, hi};
    };
    const auto [small_lo, small_hi] = rim(BLUE, x_of(100), y_of(5));
    EXPECT_NEAR(small_hi, 6.0, 0.05);
    const auto [big_lo, big_hi] = rim(BLUE, x_of(2000), y_of(-5));
    EXPECT_NEAR(big_hi, 8.0, 0.05);
    EXPECT_NEAR(rim(alpha(BLUE, 50), x_of(2000), y_of(-5)).second, 13.0, 0.05);
    const auto [ring_lo, ring_hi] = rim(WHITE, x_of(2000), y_of(-5));
    // The toolkit strokes an outline half a point inside its radius.
    EXPECT_NEAR(ring_lo, 9.6, 0.05);
    EXPECT_NEAR(ring_hi, 10.4, 0.05);
    EXPECT_EQ(rim(alpha(BLUE, 50), x_of(100), y_of(5)).second, 0.0);
}

TEST(GraphSpectra, TheSourcesAndTheFrozenReference) {
    const ImU32 pre_line = IM_COL32(200, 180, 145, 95), pre_fill = IM_COL32(185, 165, 130, 20);
    const ImU32 post_line = IM_COL32(180, 188, 205, 130), post_fill = IM_COL32(150, 158, 175, 30);
    const ImU32 frozen_line = IM_COL32(56, 189, 248, 190);
    struct Case {
        AnalyzerSource source;
        bool frozen;
        std::size_t frozen_values;
        bool pre, post, reference;
    };
    const Case cases[] = {
        {AnalyzerSource::Post, false, 1024, false, true, false},
        {AnalyzerSource::Pre, true, 1024, true, false, true},
        {AnalyzerSource::PrePost, true, 1023, true, true, false},
        {AnalyzerSource::PrePost, true, 0, true, true, false},
        {AnalyzerSource::Post, true, 1025, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.source) << " frozen " << c.frozen
                                        << " with " << c.frozen_values);
        HeadlessEditor h;
        EditorState& s = h.state();
        s.analyzer_source = c.source;
        s.frozen = c.frozen;
        s.frozen_spectrum.assign(c.frozen_values, -42.f);
        h.run_frames(1);
        const auto v = panel_vertices(h);
        // 928 points at 44.1 kHz: two vertices of the colour per point, a fill of two more.
        EXPECT_EQ(positions_of(v, pre_line).size(), c.pre ? 2 * 928u : 0u);
        EXPECT_EQ(positions_of(v, pre_fill).size(), c.pre ? 2 * 928u : 0u);
        EXPECT_EQ(positions_of(v, post_line).size(), c.post ? 2 * 928u : 0u);
        EXPECT_EQ(positions_of(v, post_fill).size(), c.post ? 2 * 928u : 0u);
        const auto reference = stroke_points(positions_of(v, frozen_line));
        EXPECT_EQ(reference.size(), c.reference ? 928u : 0u);
        for (const ImVec2& p : reference) // -42 dB is half way up the spectrum scale
            EXPECT_NEAR(p.y, 254.f, 1e-3);
        if (c.pre && c.post) { // the input first
            auto first = [&](ImU32 colour) {
                return std::find_if(v.begin(), v.end(),
                                    [&](const ImDrawVert& d) { return d.col == colour; });
            };
            EXPECT_LT(first(pre_fill), first(post_fill));
        }
    }
}

TEST(GraphSpectrogram, CellsByAgeBandAndLevelOnlyInTheHistoryView) {
    HeadlessEditor h;
    EditorState& s = h.state();
    s.frozen = true; // no new rows during the test
    for (auto& row : s.post_analyzer.spectrogram)
        row.fill(-90.f);
    s.post_analyzer.spectrogram_row = 5;
    s.post_analyzer.spectrogram[5][0] = -20.f;   // the oldest row, on top
    s.post_analyzer.spectrogram[4][95] = -50.f;  // the newest, at the bottom
    s.post_analyzer.spectrogram[7][11] = 0.f;    // two rows below the top
    s.post_analyzer.spectrogram[8][12] = -72.f;  // not drawn
    s.post_analyzer.spectrogram[9][13] = -71.9f; // alpha 0: invisible
    s.view_mode = ViewMode::HistoryView;
    h.run_frames(1);
    const double cw = 872.0 / 96, ch = 436.0 / 140;
    // Each cell's colour as it shows over the graph's background, painted opaque.
    auto shown = [](int r, int g, int b, int a) {
        auto mix = [&](int c, int under) {
            return static_cast<int>(std::lround((c * a + under * (255 - a)) / 255.0));
        };
        return IM_COL32(mix(r, 14), mix(g, 16), mix(b, 21), 255);
    };
    struct Cell {
        ImU32 colour;
        int row, column;
    };
    const Cell cells[] = {{shown(250, 184, 33, 103), 0, 0},
                          {shown(75, 132, 160, 33), 139, 95},
                          {shown(250, 84, 0, 135), 2, 11}};
    auto v = panel_vertices(h);
    std::size_t drawn = 0;
    for (const Cell& c : cells) {
        const auto r = rects_of(v, c.colour);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NEAR(r[0].min.x, c.column * cw, 1e-3);
        EXPECT_NEAR(r[0].min.y, 36 + c.row * ch, 1e-3);
        // Half a point wider and taller than the pitch.
        EXPECT_NEAR(r[0].max.x, c.column * cw + cw + 0.5, 1e-3);
        EXPECT_NEAR(r[0].max.y, 36 + c.row * ch + ch + 0.5, 1e-3);
        ++drawn;
    }
    // The cells at -72 dB and at alpha 0 are not drawn (they would show in the background's
    // colour): the background is its one rectangle in that colour.
    EXPECT_EQ(rects_of(v, IM_COL32(14, 16, 21, 255)).size(), 1u);
    EXPECT_EQ(drawn, 3u);

    // A full history: 13,440 cells; the EQ view draws none.
    for (auto& row : s.post_analyzer.spectrogram)
        row.fill(-30.f);
    h.run_frames(1);
    const ImU32 minus_30 = shown(116, 170, 142, 64);
    EXPECT_EQ(rects_of(panel_vertices(h), minus_30).size(), 13440u);
    s.view_mode = ViewMode::EqView;
    h.run_frames(1);
    EXPECT_TRUE(rects_of(panel_vertices(h), minus_30).empty());
}

TEST(GraphSpectrogram, ARendererWithoutLargeMeshesGetsFewerCellsAndNoAbort) {
    HeadlessEditor h(false); // 16-bit indices address 65,536 vertices per list
    EditorState& s = h.state();
    s.frozen = true;
    s.frozen_spectrum.assign(1024, -10.f);
    s.analyzer_source = AnalyzerSource::PrePost;
    s.view_mode = ViewMode::HistoryView;
    s.selected_band = 0;
    for (auto& row : s.post_analyzer.spectrogram)
        row.fill(-30.f);
    for (std::size_t i = 0; i < 8; ++i) {
        BandParams& b = h.params->bands[i];
        b.en.set_normalized(1.f);
        b.dyn.set_normalized(0.f); // the most negative range: a range line on every band
        (*h.dyn_gain_offsets)[i].store(-3.f);
    }
    h.run_frames(2);
    const std::vector<ImDrawVert> v = panel_vertices(h);
    const std::size_t cells = rects_of(v, IM_COL32(40, 55, 51, 255)).size(); // -30 dB
    EXPECT_GT(v.size(), 0u);
    EXPECT_LT(v.size(), 65536u);
    EXPECT_GT(cells, 9000u);
    EXPECT_LT(cells, 13440u);
}

} // namespace
} // namespace pv::test
