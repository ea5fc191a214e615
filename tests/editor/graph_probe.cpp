#include "tests/editor/graph_probe.h"

#include "framework/platform/fonts.h"
#include "src/editor/layout.h"

#include <cmath>
#include <imgui_internal.h>

namespace pv::test {

double x_of(double freq_hz) {
    return G_LEFT + std::log(freq_hz / 20.0) / std::log(1000.0) * (G_RIGHT - G_LEFT);
}

double y_of(double gain_db) {
    return G_BOTTOM - (gain_db + 15.0) / 30.0 * (G_BOTTOM - G_TOP);
}

GraphRig::GraphRig() {
    // As the window's renderer does: large meshes are split by vertex offsets.
    h.session.with_current(
        [] { ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset; });
}

void GraphRig::set_band(std::size_t index, const Band& band) {
    BandParams& b = h.params->bands[index];
    auto set = [](Parameter& p, double plain) { p.set_normalized(p.normalized_of_plain(plain)); };
    set(b.en, band.en ? 1.0 : 0.0);
    set(b.shape, band.shape);
    set(b.mode, band.mode);
    set(b.slope, band.slope);
    // Floats as a project load stores them: exactly (a normalized value need not give 5000 Hz
    // back to the last bit) and unclamped.
    b.freq.load_plain(band.freq);
    b.gain.load_plain(band.gain);
    b.q.load_plain(band.q);
    b.dyn.load_plain(band.dyn);
}

void GraphRig::frames(int n) {
    const ParamListing listing = make_param_listing(h.params);
    for (int i = 0; i < n; ++i) {
        h.run_frames(1);
        for (; applied_ < h.edits.edits.size(); ++applied_) {
            const RecordedEdit& e = h.edits.edits[applied_];
            if (e.kind != RecordedEdit::Kind::Set)
                continue;
            if (const ParamEntry* entry = listing.find(e.param_id))
                entry->param->set_normalized(static_cast<float>(e.value));
        }
    }
}

void GraphRig::drag(ImVec2 from, ImVec2 to, int steps) {
    h.move_pointer(from.x, from.y);
    h.press();
    frames(1);
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        h.move_pointer(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        frames(1);
    }
    h.release();
    frames(1);
}

std::vector<ImDrawVert> GraphRig::vertices() {
    std::vector<ImDrawVert> out;
    h.session.with_current([&] {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->ChildId == central_panel_id() && w->DrawList)
                out.assign(w->DrawList->VtxBuffer.begin(), w->DrawList->VtxBuffer.end());
    });
    return out;
}

std::optional<GraphRig::Text> GraphRig::find_text(std::string_view text, float size) {
    const std::vector<ImDrawVert> v = vertices();
    std::vector<const ImFontGlyph*> glyphs;
    h.session.with_current([&] {
        ImFont* font = platform::editor_font(platform::FontStyle::Monospace, size);
        for (char c : text)
            if (const ImFontGlyph* g = font ? font->FindGlyphNoFallback(c) : nullptr;
                g && g->Visible)
                glyphs.push_back(g);
    });
    if (glyphs.empty())
        return std::nullopt;
    auto quad_is = [&](std::size_t i, const ImFontGlyph* g) {
        return i + 3 < v.size() && v[i].uv.x == g->U0 && v[i].uv.y == g->V0 &&
               v[i + 2].uv.x == g->U1 && v[i + 2].uv.y == g->V1 && v[i].col == v[i + 3].col;
    };
    for (std::size_t i = 0; i < v.size(); ++i) {
        bool all = true;
        for (std::size_t k = 0; k < glyphs.size() && all; ++k)
            all = quad_is(i + 4 * k, glyphs[k]) && v[i + 4 * k].col == v[i].col;
        if (all) {
            const std::size_t last = i + 4 * (glyphs.size() - 1);
            return Text{ImRect(v[i].pos, v[last + 2].pos), v[i].col};
        }
    }
    return std::nullopt;
}

std::vector<RecordedEdit> GraphRig::edits_since(std::size_t from) const {
    return {h.edits.edits.begin() + static_cast<std::ptrdiff_t>(from), h.edits.edits.end()};
}

std::vector<ImVec2> positions_of(const std::vector<ImDrawVert>& v, ImU32 colour) {
    std::vector<ImVec2> out;
    for (const ImDrawVert& d : v)
        if (d.col == colour)
            out.push_back(d.pos);
    return out;
}

std::vector<ImVec2> stroke_points(const std::vector<ImVec2>& coloured) {
    std::vector<ImVec2> out;
    for (std::size_t i = 0; i + 1 < coloured.size(); i += 2)
        out.emplace_back((coloured[i].x + coloured[i + 1].x) * 0.5f,
                         (coloured[i].y + coloured[i + 1].y) * 0.5f);
    return out;
}

std::vector<RectShape> rects_of(const std::vector<ImDrawVert>& v, ImU32 colour) {
    std::vector<RectShape> out;
    for (std::size_t i = 0; i + 3 < v.size(); ++i) {
        const ImDrawVert* q = &v[i];
        if (q[0].col != colour || q[1].col != colour || q[2].col != colour || q[3].col != colour)
            continue;
        // Top left, top right, bottom right, bottom left.
        if (q[1].pos.y == q[0].pos.y && q[2].pos.x == q[1].pos.x && q[3].pos.y == q[2].pos.y &&
            q[3].pos.x == q[0].pos.x && q[2].pos.x > q[0].pos.x && q[2].pos.y > q[0].pos.y) {
            out.push_back({q[0].pos, q[2].pos});
            i += 3;
        }
    }
    return out;
}

ImVec2 centroid(const std::vector<ImVec2>& points) {
    ImVec2 sum(0, 0);
    for (const ImVec2& p : points) {
        sum.x += p.x;
        sum.y += p.y;
    }
    const float n = points.empty() ? 1.f : static_cast<float>(points.size());
    return {sum.x / n, sum.y / n};
}

} // namespace pv::test
