// The editor addresses parameters by the ids hosts see, with the parameter's own normalized value.
#include "framework/params/param_hash.h"
#include "src/editor/param_edits.h"
#include "tests/editor/headless_editor.h"

#include <gtest/gtest.h>

namespace pv::test {
namespace {

TEST(ParamEdits, EveryParameterGoesToItsListedHostId) {
    std::shared_ptr<EqParams> params = construct_params();
    const ParamListing listing = make_param_listing(params);
    ASSERT_EQ(listing.size(), 90u);
    for (std::size_t i = 0; i < listing.size(); ++i)
        EXPECT_EQ(param_id(*params, *listing[i].param), listing.hash_at(i)) << listing[i].id;
}

TEST(ParamEdits, SendsBeginSetEndWithTheNormalizedValueOfEachKind) {
    std::shared_ptr<EqParams> params = construct_params();
    RecordingEdits rec;
    ParamEdits e(rec, *params);
    const BandParams& b = params->bands[2];
    e.set_on(b.en, true);
    e.set_plain(b.gain, 0.f);     // linear -18..18
    e.set_plain(b.gain, 40.f);    // clamped into the range
    e.set_plain(b.freq, 20000.f); // skewed: the range's end is 1
    e.set_index(b.shape, 5);      // Notch: 5 / 6
    e.set_index(b.slope, 1);
    ASSERT_EQ(rec.edits.size(), 18u);
    const double sets[] = {1.0, 0.5, 1.0, 1.0, 5.0 / 6.0, 1.0};
    const uint32_t ids[] = {param_hash("en_3"),   param_hash("gain_3"),  param_hash("gain_3"),
                            param_hash("freq_3"), param_hash("shape_3"), param_hash("slope_3")};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(rec.edits[3 * k].kind, RecordedEdit::Kind::Begin);
        EXPECT_EQ(rec.edits[3 * k + 1].kind, RecordedEdit::Kind::Set);
        EXPECT_EQ(rec.edits[3 * k + 2].kind, RecordedEdit::Kind::End);
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_EQ(rec.edits[3 * k + j].param_id, ids[k]);
        EXPECT_DOUBLE_EQ(rec.edits[3 * k + 1].value, sets[k]);
    }
}

} // namespace
} // namespace pv::test
