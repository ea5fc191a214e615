#include "tests/editor/card_probe.h"

#include <gtest/gtest.h>

namespace pv::test {

std::vector<ImVec2> vertices_of(const HeadlessEditor& h, std::string_view owner, ImU32 colour) {
    std::vector<ImVec2> out;
    for (const DrawListCopy& l : h.draw_lists)
        if (owned_by(l, owner))
            for (const ImDrawVert& v : l.vertices)
                if (v.col == colour)
                    out.push_back(v.pos);
    return out;
}

std::vector<ImVec2> stroke_points(HeadlessEditor& h, std::string_view owner, ImU32 colour) {
    ImVec2 white(0, 0);
    h.session.with_current([&] { white = ImGui::GetFontTexUvWhitePixel(); });
    std::vector<ImVec2> v;
    for (const DrawListCopy& l : h.draw_lists)
        if (owned_by(l, owner))
            for (const ImDrawVert& vert : l.vertices)
                if (vert.col == colour && vert.uv.x == white.x && vert.uv.y == white.y)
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
    const auto n = static_cast<float>(body.size());
    return ImVec2(sum.x / n, sum.y / n);
}

void open_card(HeadlessEditor& h, std::size_t index) {
    h.params->bands[index].en.set_normalized(1.f);
    h.state().selected_band = index;
    // The auto-sized card takes a frame to find its size before it is drawn in place.
    h.run_frames(3);
}

ImVec2 text_in(HeadlessEditor& h, const std::string& text, std::string_view owner, ImFont* font) {
    const std::vector<DrawnText> found = find_drawn_text(h, text, font, owner);
    if (found.empty()) {
        ADD_FAILURE() << "\"" << text << "\" is not drawn in " << owner;
        return ImVec2(-100.f, -100.f);
    }
    return found.front().centre();
}

void click(HeadlessEditor& h, ImVec2 p) {
    h.click_at(p.x, p.y);
}

} // namespace pv::test
