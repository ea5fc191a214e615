// The graph in the built library's editor window, through the CLAP entry on a private X server:
// bands switched on by host parameter events, one selected by a real X click on its handle, a
// test signal fed through the plug-in, and the screenshots read back at known points.

#include "tests/clap/editor_window.h"
#include "tests/editor/draw_probe.h"
#include "tests/editor/edit_checks.h"
#include "tests/platform/support/x11_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using pv::test::Image;
using pv::test::Rgb;
using pv::test::x_of;
using pv::test::xvfb;
using pv::test::y_of;
// The CLAP values a host sends for floats are their normalized values.
using pv::test::db_normalized;
using pv::test::freq_normalized;
using pv::test::q_normalized;

bool near(Rgb got, Rgb want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

// One instance with its editor open in a parent window, fed with audio between turns of the
// host's loop.
using Rig = pv::test::EditorWindowRig;

// Band 1 a bell, band 3 a low shelf on the mid channel, band 6 a dynamic high shelf on the side
// channel, its threshold at the bottom so that the test signal moves it.
void three_bands(Rig& rig) {
    rig.set("en_1", 1);
    rig.set("freq_1", freq_normalized(1000));
    rig.set("gain_1", db_normalized(6));
    rig.set("q_1", q_normalized(1.4));
    rig.set("en_3", 1);
    rig.set("freq_3", freq_normalized(150));
    rig.set("gain_3", db_normalized(-4));
    rig.set("q_3", q_normalized(0.8));
    rig.set("shape_3", 1); // CLAP values of choices are their indices
    rig.set("mode_3", 1);
    rig.set("en_6", 1);
    rig.set("freq_6", freq_normalized(6000));
    rig.set("gain_6", db_normalized(3));
    rig.set("q_6", q_normalized(0.9));
    rig.set("shape_6", 2);
    rig.set("mode_6", 2);
    rig.set("dyn_6", db_normalized(-6));
    rig.set("thresh_6", 0);
}

// The editor open with the three bands, eight frames of the signal through it.
class GraphWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb().ok()) << xvfb().error();
        ASSERT_TRUE(rig.open(true));
        three_bands(rig);
        rig.frames(8);
    }
    Rig rig;
};

TEST_F(GraphWindow, TheEqViewWithThreeBandsOneSelectedOneDynamic) {
    // Select band 1 by a click on its handle; its ring shows once the click has been handled,
    // the meter once the signal has reached it.
    const int hx = static_cast<int>(x_of(1000)), hy = static_cast<int>(y_of(6));
    rig.click(hx, hy);
    const Image img = rig.run_until(
        [&](const Image& i) {
            return near(i.at(hx + 10, hy), {255, 255, 255}, 60) &&
                   i.at(879, 447) == Rgb{101, 163, 13};
        },
        "graph_eq_view.png");

    auto expect = [&](int x, int y, Rgb want, int tolerance, const char* what) {
        EXPECT_TRUE(near(img.at(x, y), want, tolerance))
            << what << " at " << x << ", " << y << ": " << img.at(x, y);
    };
    // The meter strip: its background beside the bars, a low segment lit green by the signal
    // (about -7 dB; the lowest two lie under the 20k label), the top one unlit.
    expect(873, 300, {12, 14, 18}, 0, "meter strip");
    expect(879, 447, {101, 163, 13}, 0, "third left segment");
    expect(892, 447, {101, 163, 13}, 0, "third right segment");
    expect(879, 58, {24, 28, 34}, 0, "top left segment");
    // The graph background, clear of grids, spectra and curve.
    expect(350, 60, {14, 16, 21}, 0, "graph background");
    // The handles in their stereo modes' colours: the mid band green, the side band blue, the
    // selected stereo band amber inside a white ring.
    expect(static_cast<int>(x_of(150)), static_cast<int>(y_of(-4)), {74, 222, 128}, 0,
           "mid band's handle");
    expect(static_cast<int>(x_of(6000)), static_cast<int>(y_of(3)), {56, 189, 248}, 0,
           "side band's handle");
    expect(hx, hy, {250, 204, 21}, 0, "selected handle");
    expect(hx + 10, hy, {255, 255, 255}, 60, "the selection ring");
    // The band card's frame, just above its bottom edge at the window's centre less 14.
    expect(436, 462, {24, 27, 34}, 3, "card frame");
}

TEST_F(GraphWindow, TheHistoryViewAfterFramesOfATestSignal) {
    rig.click(static_cast<int>(pv::test::view_label_centre("History")), 18);
    // A row every second frame, 140 rows from top (oldest) to bottom (newest): after sixty
    // frames the lower rows show the signal. The 1 kHz tone's column is band 54 of 96.
    rig.frames(60);
    const int tone_x = static_cast<int>(54.5 * 872.0 / 96.0), low_y = 420;
    const Image img = rig.run_until(
        [&](const Image& i) {
            const Rgb c = i.at(tone_x, low_y);
            return c.r > c.b + 60;
        },
        "graph_history_view.png");
    auto expect = [&](bool ok, int x, int y, const char* what) {
        EXPECT_TRUE(ok) << what << " at " << x << ", " << y << ": " << img.at(x, y);
    };
    // The tone's recent cells are warm (amber to red), the noise's cool (blue), the rows from
    // before the signal empty on the graph's background.
    const Rgb tone = img.at(tone_x, low_y);
    expect(tone.r > tone.g && tone.g > tone.b && tone.r > 100, tone_x, low_y, "the tone's cells");
    const int noise_x = static_cast<int>(37.5 * 872.0 / 96.0); // about 300 Hz
    const Rgb noise = img.at(noise_x, low_y);
    expect(noise.b > noise.r + 10, noise_x, low_y, "the noise's cells");
    expect(img.at(noise_x, 100) == Rgb{14, 16, 21}, noise_x, 100, "rows before the signal");
    expect(img.at(873, 300) == Rgb{12, 14, 18}, 873, 300, "meter strip");
    expect(img.at(879, 447) == Rgb{101, 163, 13}, 879, 447, "a lit segment");
}

} // namespace
