#include "src/editor/surgical_cut.h"

#include "src/editor/param_edits.h"
#include "src/params.h"

namespace pv {

std::optional<std::size_t> first_free_band(const EqParams& params) {
    for (std::size_t i = 0; i < params.bands.size(); ++i)
        if (!params.bands[i].en.plain())
            return i;
    return std::nullopt;
}

void place_cut(const EqParams& params, gui::ParamEditContext& edits, std::size_t band, float freq,
               float q) {
    ParamEdits e(edits, params);
    const BandParams& b = params.bands[band];
    e.set_on(b.en, true);
    e.set_plain(b.freq, freq);
    e.set_plain(b.gain, CUT_GAIN_DB);
    e.set_plain(b.q, q);
}

} // namespace pv
