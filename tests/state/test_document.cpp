// The document writer and the strict reader of framework/state.
#include "framework/state/state_reader.h"
#include "framework/state/state_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace pv {
namespace {

// EXPECT records the failure here because ASSERT cannot be used in a function that returns a
// value. The empty string returned after a failed write matches none of the expected texts, and
// the reader refuses it, so the caller's checks fail too.
std::string write(const SavedState& s) {
    auto text = write_state_document(s);
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

// The entries are inserted out of order, so the text shows that sorting goes by key and not by
// insertion. a_10 comes before a_2 because '1' is less than '2' at the third byte; the digits are
// not compared as numbers.
TEST(StateWriter, ExactTextOrderAndValueKinds) {
    SavedState s;
    s.version = "1.2.0";
    // Byte order: upper case before lower case, and UTF-8 lead bytes after ASCII.
    s.params["\xc3\xa9t\xc3\xa9"] = SavedParamValue::f32(-0.0f);
    s.params["b"] = SavedParamValue::boolean(true);
    // The least 32-bit value is spelled as a subtraction because 2147483648 alone does not fit an
    // int, and the minus sign would be applied only afterwards.
    s.params["a_1"] = SavedParamValue::i32(-2147483647 - 1);
    s.params["B"] = SavedParamValue::string("low_shelf");
    // JSON has no number for infinity, so it is written as null. The reader refuses {"f32":null},
    // so a state holding such a value can be written but not read back.
    s.params["a_10"] = SavedParamValue::f32(std::numeric_limits<float>::infinity());
    s.params["a_2"] = SavedParamValue::boolean(false);
    s.fields["z"] = "{}";
    // A field's value is JSON text kept as a string, so its quotes come out escaped instead of the
    // object being nested.
    s.fields["editor-state"] = "{\"size\":[900,500]}";
    EXPECT_EQ(write(s), "{\"version\":\"1.2.0\",\"params\":{\"B\":{\"string\":\"low_shelf\"},"
                        "\"a_1\":{\"i32\":-2147483648},\"a_10\":{\"f32\":null},"
                        "\"a_2\":{\"bool\":false},\"b\":{\"bool\":true},"
                        "\"\xc3\xa9t\xc3\xa9\":{\"f32\":-0.0}},"
                        "\"fields\":{\"editor-state\":\"{\\\"size\\\":[900,500]}\",\"z\":\"{}\"}}");
    EXPECT_EQ(write(SavedState{}), "{\"version\":\"\",\"params\":{},\"fields\":{}}");
}

TEST(StateWriter, Escapes) {
    const struct {
        // A std::string built with an explicit length can hold the NUL case; a char pointer would
        // end before it.
        std::string in;
        const char* out;
    } cases[] = {
        {"\"", R"("\"")"},
        {"\\", R"("\\")"},
        {"/", R"("/")"},
        {std::string("\b\t\n\f\r", 5), R"("\b\t\n\f\r")"},
        {std::string("\0\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
        {"\x7f \xe2\x82\xac", "\"\x7f \xe2\x82\xac\""},
    };
    for (const auto& c : cases) {
        std::string out;
        append_json_string(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

// Both params and fields are required, while version may be left out.
const char* const MINIMAL = R"({"params":{},"fields":{}})";

// Unknown top-level keys are skipped with all they contain, so the "params" inside "other" does
// not count as a second one. A repeated id or field key keeps its last value, even when the kind
// changes, as dup does from bool to i32.
TEST(StateReader, ReadsWhatTheRulesAllow) {
    auto s = read_state_json(
        " \t\r\n{\"fields\":{\"k\":\"a\",\"k\":\"b\",\"e\":\"{\\\"size\\\":[1,2]}\"},"
        "\"other\":[1,{\"params\":null},[]],\"params\":{"
        "\"f_int\":{\"f32\":1000},\"f_neg\":{\"f32\":-5},\"f_exp\":{\"f32\":2.5E-3},"
        "\"f_big\":{\"f32\":1e39},\"f_beyond_double\":{\"f32\":-1e400},\"f_tiny\":{\"f32\":1e-50},"
        "\"f_huge_int\":{\"f32\":"
        "100000000000000000000000},\"f_neg0\":{\"f32\":-0.0},"
        "\"i_min\":{\"i32\":-2147483648},\"i_max\":{\"i32\":2147483647},"
        "\"b\":{\"bool\":true},\"s\":{\"string\":\"Low Shelf\"},"
        "\"dup\":{\"bool\":true},\"dup\":{\"i32\":5}},\"version\":\"x\\u00e9\"} \n");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->version, "x\xc3\xa9");
    EXPECT_EQ(s->fields, (PersistedFields{{"e", "{\"size\":[1,2]}"}, {"k", "b"}}));
    const auto f = [&](const char* id) { return *s->params.at(id).as_f32(); };
    EXPECT_EQ(f("f_int"), 1000.0f);
    EXPECT_EQ(f("f_neg"), -5.0f);
    EXPECT_EQ(f("f_exp"), 2.5e-3f);
    // 1e39 is above the largest float, about 3.4e38, and becomes infinity instead of an error. In
    // the same way 1e-50 lies below the smallest subnormal and becomes zero.
    EXPECT_EQ(f("f_big"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(f("f_tiny"), 0.0f);
    // The 24-digit integer does not fit 64 bits, yet it must still be read as a number for an f32.
    EXPECT_EQ(f("f_huge_int"), 1e23f);
    // The sign bit is checked because -0.0 == 0.0 would hold even if the sign were lost.
    EXPECT_TRUE(std::signbit(f("f_neg0")));
    EXPECT_EQ(*s->params.at("i_min").as_i32(), -2147483647 - 1);
    EXPECT_EQ(*s->params.at("i_max").as_i32(), 2147483647);
    EXPECT_EQ(*s->params.at("b").as_bool(), true);
    EXPECT_EQ(*s->params.at("s").as_string(), "Low Shelf");
    EXPECT_EQ(s->params.at("dup"), SavedParamValue::i32(5));
    EXPECT_EQ(f("f_beyond_double"), -std::numeric_limits<float>::infinity());
    // Fourteen entries give thirteen parameters, since dup is stored once.
    EXPECT_EQ(s->params.size(), 13u);

    auto bare = read_state_json(MINIMAL);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(*bare, SavedState{});
}

TEST(StateReader, F32ReadsItsOwnTextWithOneRounding) {
    // Decimal -> double -> float would round twice; these must come back to the float written.
    std::mt19937 rng(7);
    // Drawing bit patterns instead of values spreads the floats over all exponents, subnormals
    // included.
    std::uniform_int_distribution<uint32_t> bits;
    SavedState s;
    for (int i = 0; i < 2000; ++i) {
        float v = std::bit_cast<float>(bits(rng));
        // Infinities and NaN are left out because they are written as null, which would make the
        // reader refuse the whole document.
        if (std::isfinite(v))
            s.params["p" + std::to_string(i)] = SavedParamValue::f32(v);
    }
    // Keys pass through the same escaping as values, so this one holds a quote, a backslash and a
    // control byte.
    s.fields["k\"\\\x01"] = "\xe2\x82\xac";
    s.version = "v\n";
    auto back = read_state_json(write(s));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);
}

// One bad entry makes the whole document unreadable; the reader does not return the part that was
// good.
TEST(StateReader, RefusesEveryBrokenDocument) {
    // Duplicates are refused at the top level and among the kinds of one parameter, unlike
    // repeated ids. An i32 must be written as an integer: 1.0 and 1e2 fail although they are whole
    // numbers, and 2147483648 fails by being one too large.
    const char* const cases[] = {
        "",
        " ",
        "\xef\xbb\xbf{\"params\":{},\"fields\":{}}",
        R"({"params":{},"fields":{}} x)",
        R"({"params":{},"fields":{}}{})",
        R"([])",
        R"("params")",
        R"({"fields":{}})",
        R"({"params":{}})",
        R"({"params":{},"fields":{},"params":{}})",
        R"({"params":{},"fields":{},"fields":{}})",
        R"({"version":"a","params":{},"fields":{},"version":"a"})",
        R"({"version":1,"params":{},"fields":{}})",
        R"({"version":null,"params":{},"fields":{}})",
        R"({"version":{},"params":{},"fields":{}})",
        R"({"params":[],"fields":{}})",
        R"({"params":null,"fields":{}})",
        R"({"params":{},"fields":[]})",
        R"({"params":{},"fields":{"k":1}})",
        R"({"params":{},"fields":{"k":{}}})",
        R"({"params":{},"fields":{"k":null}})",
        R"({"params":{"a":{"f64":1.0}},"fields":{}})",
        R"({"params":{"a":{"f32":null}},"fields":{}})",
        R"({"params":{"a":{"f32":1.0,"bool":true}},"fields":{}})",
        R"({"params":{"a":{"f32":1.0,"f32":2.0}},"fields":{}})",
        R"({"params":{"a":{}},"fields":{}})",
        R"({"params":{"a":1.0},"fields":{}})",
        R"({"params":{"a":"bell"},"fields":{}})",
        R"({"params":{"a":null},"fields":{}})",
        R"({"params":{"a":[1]},"fields":{}})",
        R"({"params":{"a":{"f32":"1"}},"fields":{}})",
        R"({"params":{"a":{"f32":[1]}},"fields":{}})",
        R"({"params":{"a":{"f32":true}},"fields":{}})",
        R"({"params":{"a":{"i32":1.0}},"fields":{}})",
        R"({"params":{"a":{"i32":1e2}},"fields":{}})",
        R"({"params":{"a":{"i32":2147483648}},"fields":{}})",
        R"({"params":{"a":{"i32":-2147483649}},"fields":{}})",
        R"({"params":{"a":{"i32":99999999999999999999}},"fields":{}})",
        R"({"params":{"a":{"bool":1}},"fields":{}})",
        R"({"params":{"a":{"bool":"true"}},"fields":{}})",
        R"({"params":{"a":{"string":5}},"fields":{}})",
        R"({"params":{"a":{"string":{"x":1}}},"fields":{}})",
        R"({"params":{"a":{"F32":1}},"fields":{}})",
        R"({"params":{"a":{"f32":NaN}},"fields":{}})",
        R"({"params":{"a":{"f32":01}},"fields":{}})",
        R"({"params":{},"fields":{},})",
        R"({"params":{} "fields":{}})",
        R"({"params":{},"fields":{}/**/})",
        "{\"params\":{},\"fields\":{}}\f",
        "{\"params\":{},\"fields\":{\"k\":\"\xff\"}}",
        "{\"params\":{},\"fields\":{\"k\":\"\xc3\"}}",
        "{\"params\":{},\"fields\":{\"k\":\"a\nb\"}}",
        R"({"params":{},"fields":{"k":"\x"}})",
        R"({"params":{},"fields":{}, "other":[1,2})",
        R"({"params":{},"fields":{})",
    };
    for (const char* c : cases)
        EXPECT_FALSE(read_state_json(c).has_value()) << c;
    // NUL bytes, which the JSON library takes for the end of its input.
    for (const std::string& c : {std::string(MINIMAL) + '\0', std::string(MINIMAL) + '\0' + "x",
                                 std::string("{\"params\":{},\0\"fields\":{}}", 27)})
        EXPECT_FALSE(read_state_json(c).has_value());
}

} // namespace
} // namespace pv
