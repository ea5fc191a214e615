// The fixed text fields handed to hosts: cuts at the field's size, never inside a character.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "framework/vst3/strings.h"

namespace pv::vst3_test {
namespace {

using Steinberg::char16;
using Steinberg::char8;
using namespace pv::vst3;

TEST(Vst3Strings, Utf8FieldsHoldAtMostTheirSizeLessOneByte) {
    struct Case {
        std::string text;
        std::size_t capacity;
        std::string expected;
    };
    const std::string e_acute = "\xC3\xA9"; // two bytes
    const Case cases[] = {
        {"Palvorin", 64, "Palvorin"},
        {std::string(63, 'a'), 64, std::string(63, 'a')},
        {std::string(300, 'u'), 256, std::string(255, 'u')}, // a URL field
        {std::string(62, 'a') + e_acute, 64, std::string(62, 'a')},
        {std::string(61, 'a') + e_acute, 64, std::string(61, 'a') + e_acute},
        {"abc", 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<char8> field(c.capacity, 'x');
        copy_utf8(c.text, field.data(), field.size());
        EXPECT_EQ(std::string(field.data()), c.expected) << c.text.size() << "/" << c.capacity;
    }
}

TEST(Vst3Strings, Utf16FieldsHoldAtMostTheirSizeLessOneUnit) {
    struct Case {
        std::string text;
        std::size_t capacity;
        std::u16string expected;
    };
    const std::string clef = "\xF0\x9D\x84\x9E"; // U+1D11E, a surrogate pair
    const Case cases[] = {
        {"Palvorin EQ", 64, u"Palvorin EQ"},
        {std::string(70, 'a'), 64, std::u16string(63, u'a')},
        {std::string(62, 'a') + clef, 64, std::u16string(62, u'a')},
        {std::string(61, 'a') + clef, 64, std::u16string(61, u'a') + u"\U0001D11E"},
        {"\xC3\xA9t\xE9", 64, u"\u00E9t\uFFFD"}, // a malformed byte
    };
    for (const Case& c : cases) {
        std::vector<char16> field(c.capacity, u'x');
        copy_utf16(c.text, field.data(), field.size());
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(field.data())), c.expected)
            << c.text.size() << "/" << c.capacity;
    }
}

// Host texts back to UTF-8: pairs joined, a lone surrogate replaced, nothing read past the limit.
TEST(Vst3Strings, Utf16FromTheHostToUtf8) {
    const std::array<char16, 6> text = {0x00E9, 0xD834, 0xDD1E, 0xD800, u'z', u'q'};
    EXPECT_EQ(utf16_to_utf8(text.data(), 5), "\xC3\xA9\xF0\x9D\x84\x9E\xEF\xBF\xBDz");
    EXPECT_EQ(utf16_to_utf8(text.data(), 2), "\xC3\xA9\xEF\xBF\xBD"); // the pair is cut
    EXPECT_EQ(utf16_to_utf8(nullptr, 5), "");
}

} // namespace
} // namespace pv::vst3_test
