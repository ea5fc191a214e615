#pragma once
// The editor's parameter writes. Every write is one parameter edit through the frame's edit
// context (begin, set-normalized, end on one parameter), addressed by the numeric id that hosts
// see, with the parameter's own normalized value: on/off 1 or 0, a float clamped into its range
// and mapped by it, a choice index / (count - 1). An edit is sent even when nothing changes.
// Editor thread only.

#include "framework/gui/param_edit.h"
#include "src/params.h"

#include <cstdint>

namespace pv {

// The host id of one of the set's parameters; a parameter of another set is an invariant failure.
uint32_t param_id(const EqParams& params, const Parameter& p);

// The normalized values that the editor sends.
double normalized_on_off(bool on);
double normalized_plain(const FloatParameter& p, float plain);
double normalized_index(const EnumParameter& p, int32_t index);

class ParamEdits {
public:
    ParamEdits(gui::ParamEditContext& context, const EqParams& params)
        : context_(context), params_(params) {}

    // Complete edits: begin, set, end.
    void set_on(const BoolParameter& p, bool on);
    void set_plain(const FloatParameter& p, float plain);
    void set_index(const EnumParameter& p, int32_t index);

    // The three calls one by one, for gestures that span frames (drags).
    void begin(const Parameter& p);
    void set_normalized(const Parameter& p, double normalized);
    void end(const Parameter& p);

    gui::ParamEditContext& context() const { return context_; }
    const EqParams& params() const { return params_; }

private:
    gui::ParamEditContext& context_;
    const EqParams& params_;
};

// Switches a band off: its solo first, then the band.
void switch_off(ParamEdits& edits, const BandParams& band);

} // namespace pv
