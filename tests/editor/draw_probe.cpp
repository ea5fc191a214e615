#include "tests/editor/draw_probe.h"

#include "src/editor/layout.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace pv::test {

std::string central_panel() {
    char name[9];
    std::snprintf(name, sizeof name, "%08X", central_panel_id());
    return name;
}

bool owned_by(const DrawListCopy& list, std::string_view owner) {
    const std::size_t slash = list.owner.rfind('/');
    return std::string_view(list.owner)
        .substr(slash == std::string::npos ? 0 : slash + 1)
        .starts_with(owner);
}

namespace {

std::vector<uint32_t> codepoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
        } else {
            // Two-byte sequences are all the editor's Latin-1 texts use.
            out.push_back(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu));
            i += 2;
        }
    }
    return out;
}

} // namespace

std::vector<DrawnText> find_drawn_text(HeadlessEditor& h, const std::string& text, ImFont* font,
                                       std::string_view owner) {
    // The glyph quads the text draws: spaces draw none. Each quad is four vertices whose UVs are
    // the glyph's corners, in ImFont::RenderText's order.
    std::vector<const ImFontGlyph*> glyphs;
    h.session.with_current([&] {
        ImFont* f = font ? font : ImGui::GetIO().Fonts->Fonts[0];
        for (uint32_t c : codepoints(text)) {
            const ImFontGlyph* g = f->FindGlyphNoFallback(static_cast<ImWchar>(c));
            if (g && g->Visible)
                glyphs.push_back(g);
        }
    });
    std::vector<DrawnText> found;
    if (glyphs.empty())
        return found;
    auto quad_is = [](const ImDrawVert* v, const ImFontGlyph* g) {
        return v[0].uv.x == g->U0 && v[0].uv.y == g->V0 && v[1].uv.x == g->U1 &&
               v[1].uv.y == g->V0 && v[2].uv.x == g->U1 && v[2].uv.y == g->V1 &&
               v[3].uv.x == g->U0 && v[3].uv.y == g->V1;
    };
    for (const DrawListCopy& list : h.draw_lists) {
        if (!owned_by(list, owner))
            continue;
        const std::vector<ImDrawVert>& v = list.vertices;
        const std::size_t need = 4 * glyphs.size();
        for (std::size_t i = 0; i + need <= v.size(); ++i) {
            bool match = true;
            for (std::size_t k = 0; k < glyphs.size() && match; ++k)
                match = quad_is(&v[i + 4 * k], glyphs[k]);
            for (std::size_t k = 1; k < need && match; ++k)
                match = v[i + k].col == v[i].col;
            if (!match)
                continue;
            ImRect rect(v[i].pos, v[i + 2].pos);
            for (std::size_t k = 0; k < need; ++k)
                rect.Add(v[i + k].pos);
            found.push_back({rect, v[i].col});
            i += need - 1;
        }
    }
    return found;
}

ImFont* font_of(HeadlessEditor& h, platform::FontStyle style, float size) {
    ImFont* font = nullptr;
    h.session.with_current([&] { font = platform::editor_font(style, size); });
    return font;
}

ImVec2 text_centre(HeadlessEditor& h, const std::string& text, std::string_view owner,
                   ImFont* font) {
    const std::vector<DrawnText> found = find_drawn_text(h, text, font, owner);
    if (found.empty()) {
        ADD_FAILURE() << "\"" << text << "\" is not drawn" << (owner.empty() ? "" : " in ")
                      << owner;
        return ImVec2(-100.f, -100.f);
    }
    return found.front().centre();
}

bool filled_at(HeadlessEditor& h, ImVec2 p, ImU32 colour) {
    auto side = [](ImVec2 a, ImVec2 b, ImVec2 c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    for (const DrawListCopy& list : h.draw_lists) {
        const auto& v = list.vertices;
        for (std::size_t t = 0; t + 2 < list.indices.size(); t += 3) {
            const uint32_t i0 = list.indices[t], i1 = list.indices[t + 1], i2 = list.indices[t + 2];
            if (i0 >= v.size() || i1 >= v.size() || i2 >= v.size())
                continue;
            if (v[i0].col != colour || v[i1].col != colour || v[i2].col != colour)
                continue;
            const float d0 = side(v[i0].pos, v[i1].pos, p);
            const float d1 = side(v[i1].pos, v[i2].pos, p);
            const float d2 = side(v[i2].pos, v[i0].pos, p);
            const bool has_neg = d0 < 0 || d1 < 0 || d2 < 0;
            const bool has_pos = d0 > 0 || d1 > 0 || d2 > 0;
            if (!(has_neg && has_pos))
                return true;
        }
    }
    return false;
}

ImU32 style_colour(HeadlessEditor& h, ImGuiCol colour) {
    ImU32 c = 0;
    h.session.with_current([&] { c = ImGui::GetColorU32(colour); });
    return c;
}

std::vector<ImDrawVert> vertices(const HeadlessEditor& h, std::string_view owner) {
    std::vector<ImDrawVert> out;
    for (const DrawListCopy& l : h.draw_lists)
        if (owned_by(l, owner))
            out.insert(out.end(), l.vertices.begin(), l.vertices.end());
    return out;
}

std::vector<ImDrawVert> untextured(HeadlessEditor& h, const std::vector<ImDrawVert>& v) {
    ImVec2 white(0, 0);
    h.session.with_current([&] { white = ImGui::GetFontTexUvWhitePixel(); });
    std::vector<ImDrawVert> out;
    for (const ImDrawVert& d : v)
        if (d.uv.x == white.x && d.uv.y == white.y)
            out.push_back(d);
    return out;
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

std::vector<ImVec2> stroke_points(HeadlessEditor& h, std::string_view owner, ImU32 colour) {
    return stroke_points(positions_of(untextured(h, vertices(h, owner)), colour));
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

std::optional<ImVec2> dial_centre(const HeadlessEditor& h, std::string_view cell) {
    const std::vector<ImVec2> body = positions_of(vertices(h, cell), IM_COL32(48, 52, 60, 255));
    if (body.empty())
        return std::nullopt;
    return centroid(body);
}

double x_of(double freq_hz) {
    return G_LEFT + std::log(freq_hz / 20.0) / std::log(1000.0) * (G_RIGHT - G_LEFT);
}

double y_of(double gain_db) {
    return G_BOTTOM - (gain_db + 15.0) / 30.0 * (G_BOTTOM - G_TOP);
}

double freq_at(double x) {
    return 20.0 * std::pow(1000.0, (x - G_LEFT) / (G_RIGHT - G_LEFT));
}

double gain_at(double y) {
    return (G_BOTTOM - y) / (G_BOTTOM - G_TOP) * 30.0 - 15.0;
}

} // namespace pv::test
