#pragma once
// The parameter-edit context: the only way the editor changes a parameter. Each edit is
// begin_edit, one or more set_normalized, end_edit on one parameter, addressed by the numeric id
// that hosts see. A set applies the value at once (the next frame and the next block see it) and
// reaches the host; the CLAP and VST3 wrappers implement it.

#include <cstdint>

namespace pv::gui {

class ParamEditContext {
public:
    virtual ~ParamEditContext() = default;
    virtual void begin_edit(uint32_t param_id) = 0;
    virtual void set_normalized(uint32_t param_id, double normalized) = 0;
    virtual void end_edit(uint32_t param_id) = 0;
};

// One complete edit: begin, set, end.
inline void edit_normalized(ParamEditContext& ctx, uint32_t param_id, double normalized) {
    ctx.begin_edit(param_id);
    ctx.set_normalized(param_id, normalized);
    ctx.end_edit(param_id);
}

} // namespace pv::gui
