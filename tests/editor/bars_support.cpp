#include "tests/editor/bars_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

namespace pv::test {

std::ostream& operator<<(std::ostream& os, const CompleteEdit& e) {
    return os << e.id << " = " << e.value;
}

std::string string_id(const EqParams& params, uint32_t param_id) {
    const ParamListing listing(list_parameters(const_cast<EqParams&>(params)));
    const ParamEntry* entry = listing.find(param_id);
    return entry ? entry->id : "unknown " + std::to_string(param_id);
}

std::vector<CompleteEdit> complete_edits(const EqParams& params,
                                         const std::vector<RecordedEdit>& recorded,
                                         std::size_t from) {
    std::vector<CompleteEdit> out;
    const ParamListing listing(list_parameters(const_cast<EqParams&>(params)));
    using Kind = RecordedEdit::Kind;
    for (std::size_t i = from; i < recorded.size(); i += 3) {
        if (i + 2 >= recorded.size() || recorded[i].kind != Kind::Begin ||
            recorded[i + 1].kind != Kind::Set || recorded[i + 2].kind != Kind::End ||
            recorded[i + 1].param_id != recorded[i].param_id ||
            recorded[i + 2].param_id != recorded[i].param_id) {
            ADD_FAILURE() << "call " << i << " does not start a complete edit";
            return out;
        }
        const ParamEntry* entry = listing.find(recorded[i].param_id);
        out.push_back({entry ? entry->id : "unknown", recorded[i + 1].value});
    }
    return out;
}

void expect_edits(const std::vector<CompleteEdit>& actual,
                  const std::vector<CompleteEdit>& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].id, expected[i].id) << "edit " << i;
        EXPECT_NEAR(actual[i].value, expected[i].value, tolerance)
            << "edit " << i << " (" << expected[i].id << ")";
    }
}

ApplyingEdits::ApplyingEdits(EqParams& params) : listing_(list_parameters(params)) {}

void ApplyingEdits::set_normalized(uint32_t id, double v) {
    recorded.push_back({RecordedEdit::Kind::Set, id, v});
    if (const ParamEntry* e = listing_.find(id))
        e->param->set_normalized(static_cast<float>(v));
}

void apply_recorded(HeadlessEditor& h, std::size_t from) {
    const ParamListing listing(list_parameters(*h.params));
    for (std::size_t i = from; i < h.edits.edits.size(); ++i) {
        const RecordedEdit& e = h.edits.edits[i];
        if (e.kind == RecordedEdit::Kind::Set)
            if (const ParamEntry* entry = listing.find(e.param_id))
                entry->param->set_normalized(static_cast<float>(e.value));
    }
}

double freq_normalized(double hz) {
    return std::pow((std::clamp(hz, 20.0, 20000.0) - 20.0) / 19980.0, 0.25);
}

double q_normalized(double q) {
    return std::pow((std::clamp(q, 0.2, 16.0) - 0.2) / 15.8, static_cast<double>(0.35355338f));
}

double db_normalized(double db) {
    return (std::clamp(db, -18.0, 18.0) + 18.0) / 36.0;
}

void host_set(FloatParameter& p, float plain) {
    p.set_normalized(p.normalized_of(plain));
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

bool owned_by(const DrawListCopy& list, std::string_view owner) {
    const std::size_t slash = list.owner.rfind('/');
    return std::string_view(list.owner)
        .substr(slash == std::string::npos ? 0 : slash + 1)
        .starts_with(owner);
}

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

ImVec2 text_centre(HeadlessEditor& h, const std::string& text, ImFont* font) {
    const std::vector<DrawnText> found = find_drawn_text(h, text, font);
    if (found.empty()) {
        ADD_FAILURE() << "\"" << text << "\" is not drawn";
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
            const ImDrawIdx i0 = list.indices[t], i1 = list.indices[t + 1],
                            i2 = list.indices[t + 2];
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

} // namespace pv::test
