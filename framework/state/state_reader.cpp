/*
 * Reads a state document in one pass as a state machine driven by parser events. where_ holds the
 * current level, member_ the top-level member being read and entry_kind_ the kind a parameter
 * entry has announced; each handler checks its event against these and answers false to stop the
 * parse. Values gather in the handler's own SavedState, which read_state_json hands out only if
 * the parse succeeded and complete() agrees. A document refused halfway therefore leaves nothing
 * behind.
 */
#include "framework/state/state_reader.h"

#include "framework/state/json_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

namespace pv {

namespace {

// Numbers are lexed in long double, so that an "f32" beyond the double range (1e400) still reads
// (as an infinite float, which the load then skips) instead of failing the whole document.
using json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, long double>;

// Event handler over nlohmann's SAX parser: it walks the document without building a tree, so
// repeated top-level members can be told apart and "f32" numbers are converted from their own
// text, rounding once to single precision.
class StateSax {
public:
    SavedState state;

    // Well-formed JSON alone is not enough: "params" and "fields" must both have appeared and the
    // top-level object must have closed. A missing "version" is accepted and leaves the text
    // empty.
    bool complete() const { return seen_params_ && seen_fields_ && where_ == Where::Done; }

    bool null() { return scalar(); }
    bool boolean(bool v) {
        if (where_ == Where::ParamEntry && entry_kind_ == EntryKind::Bool)
            return store(SavedParamValue::boolean(v));
        return scalar();
    }
    // The parser sends integers with a minus sign here and the others to number_unsigned, so both
    // handlers need the same kind checks. A number with a fraction or exponent goes to
    // number_float, which is why "i32" refuses 1.0.
    bool number_integer(json::number_integer_t v) {
        if (where_ == Where::ParamEntry) {
            if (entry_kind_ == EntryKind::F32)
                return store(SavedParamValue::f32(static_cast<float>(v)));
            if (entry_kind_ == EntryKind::I32 && v >= std::numeric_limits<int32_t>::min() &&
                v <= std::numeric_limits<int32_t>::max())
                return store(SavedParamValue::i32(static_cast<int32_t>(v)));
            return false;
        }
        return scalar();
    }
    bool number_unsigned(json::number_unsigned_t v) {
        if (where_ == Where::ParamEntry) {
            if (entry_kind_ == EntryKind::F32)
                return store(SavedParamValue::f32(static_cast<float>(v)));
            // Only the upper bound needs a test, as the value cannot be negative: 2147483647 is
            // stored, 2147483648 fails the document.
            if (entry_kind_ == EntryKind::I32 &&
                v <= static_cast<json::number_unsigned_t>(std::numeric_limits<int32_t>::max()))
                return store(SavedParamValue::i32(static_cast<int32_t>(v)));
            return false;
        }
        return scalar();
    }
    bool number_float(json::number_float_t v, const std::string& text) {
        if (where_ == Where::ParamEntry) {
            if (entry_kind_ != EntryKind::F32)
                return false;
            return store(SavedParamValue::f32(to_f32(v, text)));
        }
        return scalar();
    }
    // Text is legal in four places: as the version, as a "string" entry, as a field's value and
    // inside a skipped member. Anywhere else it ends the parse.
    bool string(std::string& v) {
        switch (where_) {
        case Where::Top:
            if (member_ == Member::Version) {
                state.version = std::move(v);
                return true;
            }
            return member_ == Member::Other;
        case Where::ParamEntry:
            if (entry_kind_ != EntryKind::String)
                return false;
            return store(SavedParamValue::string(std::move(v)));
        case Where::Fields:
            // key_ can be moved from because the next member's key event assigns it afresh before
            // it is read again.
            state.fields.insert_or_assign(std::move(key_), std::move(v));
            return true;
        case Where::Skip:
            return true;
        default:
            return false;
        }
    }
    bool binary(json::binary_t&) { return false; }

    bool start_object(std::size_t) {
        switch (where_) {
        case Where::Start:
            where_ = Where::Top;
            return true;
        case Where::Top:
            if (member_ == Member::Params) {
                where_ = Where::Params;
                return true;
            }
            if (member_ == Member::Fields) {
                where_ = Where::Fields;
                return true;
            }
            return member_ == Member::Other && begin_skip();
        case Where::Params:
            where_ = Where::ParamEntry;
            // Forgets the previous entry's kind, so that an empty object is caught at its end and
            // the first key is not taken for a second member.
            entry_kind_ = EntryKind::None;
            return true;
        case Where::Skip:
            ++skip_depth_;
            return true;
        default:
            return false;
        }
    }
    bool start_array(std::size_t) {
        if (where_ == Where::Skip) {
            ++skip_depth_;
            return true;
        }
        if (where_ == Where::Top && member_ == Member::Other)
            return begin_skip();
        return false;
    }
    bool end_object() {
        switch (where_) {
        case Where::Top:
            where_ = Where::Done;
            return true;
        case Where::Params:
        case Where::Fields:
            where_ = Where::Top;
            return true;
        case Where::ParamEntry:
            // Exactly one member, and its value has been stored.
            if (entry_kind_ == EntryKind::None || !entry_stored_)
                return false;
            where_ = Where::Params;
            return true;
        case Where::Skip:
            return end_skip();
        default:
            return false;
        }
    }
    bool end_array() { return where_ == Where::Skip && end_skip(); }

    // At the levels of "params" and "fields" the key is an id to remember. Inside a parameter
    // entry it names the kind instead, and key_ is left alone because store() still needs the id.
    bool key(std::string& k) {
        switch (where_) {
        case Where::Top:
            if (k == "version")
                return take_member(Member::Version, seen_version_);
            if (k == "params")
                return take_member(Member::Params, seen_params_);
            if (k == "fields")
                return take_member(Member::Fields, seen_fields_);
            member_ = Member::Other;
            return true;
        case Where::Params:
        case Where::Fields:
            key_ = std::move(k);
            return true;
        case Where::ParamEntry:
            if (entry_kind_ != EntryKind::None)
                return false; // a second member
            entry_stored_ = false;
            if (k == "f32")
                entry_kind_ = EntryKind::F32;
            else if (k == "i32")
                entry_kind_ = EntryKind::I32;
            else if (k == "bool")
                entry_kind_ = EntryKind::Bool;
            else if (k == "string")
                entry_kind_ = EntryKind::String;
            else
                return false;
            return true;
        case Where::Skip:
            return true;
        default:
            return false;
        }
    }

    // Answering false makes the parser return false instead of throwing, so bad syntax ends the
    // same way as a refused event.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    enum class Where { Start, Top, Params, ParamEntry, Fields, Skip, Done };
    enum class Member { None, Version, Params, Fields, Other };
    enum class EntryKind { None, F32, I32, Bool, String };

    static float to_f32(long double approx, const std::string& text) {
        float f = 0.0f;
        // Converts straight from the digits, since going through the wider type first could round
        // twice. For "1e400" from_chars reports a range error and leaves f unset, so approx
        // decides: it exceeds the largest float and becomes infinity.
        const auto r = std::from_chars(text.data(), text.data() + text.size(), f);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size())
            return f;
        // Out of single range: overflow becomes infinite (skipped on load), underflow zero.
        if (std::fabs(approx) > static_cast<long double>(std::numeric_limits<float>::max()))
            return (approx < 0 ? -1.0f : 1.0f) * std::numeric_limits<float>::infinity();
        return static_cast<float>(approx);
    }

    // Refuses a repeated top-level member: a second "params" finds its flag already set and fails
    // the whole document, whereas a repeated id within "params" merely overwrites.
    bool take_member(Member m, bool& seen) {
        if (seen)
            return false;
        seen = true;
        member_ = m;
        return true;
    }
    // Shared answer for values with no use at the current place: accepted inside a skipped member
    // or as the direct value of an unknown one, refused elsewhere. A null in a parameter entry
    // therefore fails the document.
    bool scalar() {
        if (where_ == Where::Skip)
            return true;
        return where_ == Where::Top && member_ == Member::Other;
    }
    bool store(SavedParamValue v) {
        if (entry_stored_)
            return false;
        entry_stored_ = true;
        state.params.insert_or_assign(key_, std::move(v));
        return true;
    }
    // Depth counts the open containers of the skipped value. For [1,{"a":2}] it goes 1, 2, 1, 0,
    // and at 0 end_skip returns to the top level. Keys met on the way are ignored, even one called
    // "params".
    bool begin_skip() {
        where_ = Where::Skip;
        skip_depth_ = 1;
        return true;
    }
    bool end_skip() {
        if (--skip_depth_ == 0)
            where_ = Where::Top;
        return true;
    }

    Where where_ = Where::Start;
    Member member_ = Member::None;
    EntryKind entry_kind_ = EntryKind::None;
    bool entry_stored_ = false;
    bool seen_version_ = false;
    bool seen_params_ = false;
    bool seen_fields_ = false;
    std::size_t skip_depth_ = 0;
    // The latest parameter id or field key, kept from its key event until the value arrives.
    std::string key_;
};

} // namespace

std::optional<SavedState> read_state_json(std::string_view bytes) noexcept {
    if (!json_text_allowed(bytes))
        return std::nullopt;
    try {
        StateSax sax;
        // The two flags make the parser refuse anything but white space after the document, and
        // refuse comments.
        const bool ok = json::sax_parse(bytes.begin(), bytes.end(), &sax,
                                        json::input_format_t::json, true, false);
        if (!ok || !sax.complete())
            return std::nullopt;
        return std::move(sax.state);
    } catch (...) {
        // The function is noexcept, so an exception such as a failed allocation has to end here as
        // an empty result.
        return std::nullopt;
    }
}

} // namespace pv
