#pragma once
// Checks on the edits the editor sends: recorded edits read back as complete edits by string id,
// and the normalized values the parameter ranges' formulas give.

#include "src/params.h"
#include "tests/editor/headless_editor.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace pv::test {

// One begin, set, end on one parameter.
struct CompleteEdit {
    std::string id; // such as "gain_3"
    double value;
    friend bool operator==(const CompleteEdit&, const CompleteEdit&) = default;
};
std::ostream& operator<<(std::ostream& os, const CompleteEdit& e);

// The recorded calls read as complete edits; a call out of that pattern fails the test.
std::vector<CompleteEdit> complete_edits(const EqParams& params,
                                         const std::vector<RecordedEdit>& recorded,
                                         std::size_t from = 0);
// The string id of a host id.
std::string string_id(const EqParams& params, uint32_t param_id);

// Expects the same ids in the same order and values within `tolerance`.
void expect_edits(const std::vector<CompleteEdit>& actual,
                  const std::vector<CompleteEdit>& expected, double tolerance = 1e-6);

// Normalized values by the parameter ranges' formulas, in double precision (also the CLAP
// values a host sends for them).
double freq_normalized(double hz);
double q_normalized(double q);
double db_normalized(double db); // gain, dyn, out_gain: -18 to 18 dB

// A host's change of a band parameter (what automation does).
void host_set(FloatParameter& p, float plain);

} // namespace pv::test
