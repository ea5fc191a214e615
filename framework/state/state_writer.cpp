/*
 * Builds the JSON text of a saved state in one growing string. The writer walks the parameters,
 * then the text fields, and sends every key and every piece of text through the same escaping
 * function, so quoting is decided in one place. A parameter value becomes an object whose single
 * member is named after the value's type, which lets a reader restore the type as well as the
 * number.
 */
#include "framework/state/state_writer.h"

#include "framework/state/float_text.h"

#include <charconv>
#include <new>

namespace pv {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Without the unsigned cast, a byte of 128 or more is negative where char is signed; it
        // would pass the test for bytes below 32 and index HEX out of range.
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case 8:
            out += "\\b";
            break;
        case 9:
            out += "\\t";
            break;
        case 10:
            out += "\\n";
            break;
        case 12:
            out += "\\f";
            break;
        case 13:
            out += "\\r";
            break;
        default:
            if (b < 32) {
                out += "\\u00";
                out += HEX[b >> 4];
                out += HEX[b & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

namespace {

void append_value(std::string& out, const SavedParamValue& v) {
    out += '{';
    if (const float* f = v.as_f32()) {
        out += "\"f32\":";
        append_f32_json(out, *f);
    } else if (const int32_t* i = v.as_i32()) {
        out += "\"i32\":";
        // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
        // room.
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, *i);
        out.append(buf, r.ptr);
    } else if (const bool* b = v.as_bool()) {
        out += "\"bool\":";
        out += *b ? "true" : "false";
    } else {
        out += "\"string\":";
        append_json_string(out, *v.as_string());
    }
    out += '}';
}

} // namespace

std::optional<std::string> write_state_document(const SavedState& state) noexcept {
    try {
        std::string out;
        out.reserve(64 + state.params.size() * 24);
        out += "{\"version\":";
        append_json_string(out, state.version);
        out += ",\"params\":{";
        bool first = true;
        for (const auto& [id, value] : state.params) {
            if (!first)
                out += ',';
            first = false;
            append_json_string(out, id);
            out += ':';
            append_value(out, value);
        }
        out += "},\"fields\":{";
        first = true;
        for (const auto& [key, text] : state.fields) {
            if (!first)
                out += ',';
            first = false;
            append_json_string(out, key);
            out += ':';
            append_json_string(out, text);
        }
        out += "}}";
        return out;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace pv
