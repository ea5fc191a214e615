#include "tests/editor/card_probe.h"

#include <cmath>

namespace pv::test {

std::vector<const DrawListCopy*> lists_of(const HeadlessEditor& h, std::string_view owner) {
    std::vector<const DrawListCopy*> out;
    for (const DrawListCopy& l : h.draw_lists) {
        const std::size_t slash = l.owner.rfind('/');
        const std::string_view own =
            std::string_view(l.owner).substr(slash == std::string::npos ? 0 : slash + 1);
        if (own.starts_with(owner))
            out.push_back(&l);
    }
    return out;
}

namespace {

struct Glyph {
    ImVec2 uv0, uv1;
};

std::vector<Glyph> visible_glyphs(const ImFont* font, std::string_view text) {
    std::vector<Glyph> glyphs;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    while (p < end) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, end);
        const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c));
        if (g && g->Visible)
            glyphs.push_back({{g->U0, g->V0}, {g->U1, g->V1}});
    }
    return glyphs;
}

// The text's glyphs in each font it may be drawn in: widgets draw the body text in the atlas's
// default font, labels in the editor font of their size, a second copy at the same size.
std::vector<std::vector<Glyph>> glyph_runs(HeadlessEditor& h, std::string_view text,
                                           platform::FontStyle style, float size) {
    std::vector<std::vector<Glyph>> runs;
    h.session.with_current([&] {
        runs.push_back(visible_glyphs(platform::editor_font(style, size), text));
        if (style == platform::FontStyle::Proportional && size == platform::BODY_TEXT_SIZE)
            runs.push_back(visible_glyphs(ImGui::GetIO().Fonts->Fonts[0], text));
    });
    return runs;
}

bool same_uv(ImVec2 a, ImVec2 b) {
    return a.x == b.x && a.y == b.y;
}

// Glyphs are drawn as consecutive quads whose first and third vertices carry the glyph's UVs.
std::optional<std::size_t> find_quads(const DrawListCopy& l, const std::vector<Glyph>& glyphs) {
    const std::size_t need = 4 * glyphs.size();
    for (std::size_t i = 0; glyphs.size() && i + need <= l.vertices.size(); ++i) {
        bool match = true;
        for (std::size_t g = 0; match && g < glyphs.size(); ++g)
            match = same_uv(l.vertices[i + 4 * g].uv, glyphs[g].uv0) &&
                    same_uv(l.vertices[i + 4 * g + 2].uv, glyphs[g].uv1);
        if (match)
            return i;
    }
    return std::nullopt;
}

} // namespace

namespace {

struct Found {
    const DrawListCopy* list;
    std::size_t first; // vertex of the first glyph
    std::size_t last;  // vertex of the last glyph
};

std::optional<Found> find_glyphs(HeadlessEditor& h, std::string_view text, std::string_view owner,
                                 platform::FontStyle style, float size) {
    for (const std::vector<Glyph>& glyphs : glyph_runs(h, text, style, size))
        for (const DrawListCopy* l : lists_of(h, owner))
            if (const std::optional<std::size_t> i = find_quads(*l, glyphs))
                return Found{l, *i, *i + 4 * (glyphs.size() - 1)};
    return std::nullopt;
}

} // namespace

std::optional<ImRect> find_text(HeadlessEditor& h, std::string_view text, std::string_view owner,
                                platform::FontStyle style, float size) {
    const std::optional<Found> f = find_glyphs(h, text, owner, style, size);
    if (!f)
        return std::nullopt;
    return ImRect(f->list->vertices[f->first].pos, f->list->vertices[f->last + 2].pos);
}

std::optional<ImU32> text_colour(HeadlessEditor& h, std::string_view text, std::string_view owner) {
    const std::optional<Found> f =
        find_glyphs(h, text, owner, platform::FontStyle::Proportional, platform::BODY_TEXT_SIZE);
    if (!f)
        return std::nullopt;
    return f->list->vertices[f->first].col;
}

std::vector<ImVec2> vertices_of(const HeadlessEditor& h, std::string_view owner, ImU32 colour) {
    std::vector<ImVec2> out;
    for (const DrawListCopy* l : lists_of(h, owner))
        for (const ImDrawVert& v : l->vertices)
            if (v.col == colour)
                out.push_back(v.pos);
    return out;
}

std::vector<ImVec2> stroke_points(HeadlessEditor& h, std::string_view owner, ImU32 colour) {
    ImVec2 white(0, 0);
    h.session.with_current([&] { white = ImGui::GetFontTexUvWhitePixel(); });
    std::vector<ImVec2> v;
    for (const DrawListCopy* l : lists_of(h, owner))
        for (const ImDrawVert& vert : l->vertices)
            if (vert.col == colour && same_uv(vert.uv, white))
                v.push_back(vert.pos);
    std::vector<ImVec2> points;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2)
        points.emplace_back((v[i].x + v[i + 1].x) * 0.5f, (v[i].y + v[i + 1].y) * 0.5f);
    return points;
}

std::optional<ImVec2> dial_centre(const HeadlessEditor& h, std::string_view cell) {
    const std::vector<ImVec2> body = vertices_of(h, cell, IM_COL32(48, 52, 60, 255));
    if (body.empty())
        return std::nullopt;
    ImVec2 sum(0, 0);
    for (ImVec2 p : body) {
        sum.x += p.x;
        sum.y += p.y;
    }
    return ImVec2(sum.x / static_cast<float>(body.size()), sum.y / static_cast<float>(body.size()));
}

void open_card(HeadlessEditor& h, std::size_t index) {
    h.params->bands[index].en.set_normalized(1.f);
    h.state().selected_band = index;
    // The auto-sized card takes a frame to find its size before it is drawn in place.
    h.run_frames(3);
}

std::size_t apply_edits(HeadlessEditor& h, std::size_t from) {
    const ParamListing listing = make_param_listing(h.params);
    for (std::size_t i = from; i < h.edits.edits.size(); ++i) {
        const RecordedEdit& e = h.edits.edits[i];
        if (e.kind == RecordedEdit::Kind::Set)
            if (const ParamEntry* entry = listing.find(e.param_id))
                entry->param->set_normalized(static_cast<float>(e.value));
    }
    return h.edits.edits.size();
}

void click_centre(HeadlessEditor& h, const ImRect& r) {
    const ImVec2 c = r.GetCenter();
    h.click_at(c.x, c.y);
}

std::vector<RecordedEdit> edits_since(const HeadlessEditor& h, std::size_t from) {
    return {h.edits.edits.begin() + static_cast<std::ptrdiff_t>(from), h.edits.edits.end()};
}

std::vector<RecordedEdit> complete_edit(uint32_t id, double value) {
    return {{RecordedEdit::Kind::Begin, id, 0},
            {RecordedEdit::Kind::Set, id, value},
            {RecordedEdit::Kind::End, id, 0}};
}

namespace {

const char* kind_name(RecordedEdit::Kind k) {
    return k == RecordedEdit::Kind::Begin ? "begin" : k == RecordedEdit::Kind::Set ? "set" : "end";
}

} // namespace

::testing::AssertionResult edits_are(const std::vector<RecordedEdit>& got,
                                     const std::vector<RecordedEdit>& want) {
    auto text = [](const std::vector<RecordedEdit>& edits) {
        std::string s;
        for (const RecordedEdit& e : edits) {
            s += std::string(kind_name(e.kind)) + " " + std::to_string(e.param_id);
            if (e.kind == RecordedEdit::Kind::Set)
                s += " " + std::to_string(e.value);
            s += "; ";
        }
        return s;
    };
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = got[i].kind == want[i].kind && got[i].param_id == want[i].param_id &&
               (got[i].kind != RecordedEdit::Kind::Set ||
                std::fabs(got[i].value - want[i].value) <= 1e-6);
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got  " << text(got) << "\nwant " << text(want);
}

} // namespace pv::test
