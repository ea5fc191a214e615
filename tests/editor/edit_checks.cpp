#include "tests/editor/edit_checks.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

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

} // namespace pv::test
