// The VST3 side of the parameter-edit context: an editor's edit applies at once and reaches the
// host's IComponentHandler as beginEdit / performEdit / endEdit. The editor is not reachable
// through the host interfaces, so this drives the wrapper with a one-parameter binding.

#include <gtest/gtest.h>

#include <memory>

#include "framework/process/driver.h"
#include "framework/vst3/instance.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tools/vst3_host/host_objects.h"

namespace pv::vst3_test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class OneParamBinding final : public vst3::PluginBinding, private ProcessHooks {
public:
    OneParamBinding()
        : switch_(std::make_shared<BoolParameter>("Switch", false)),
          listing_(std::vector<ParamEntry>{make_entry("switch", *switch_)}, switch_),
          driver_(*this) {}

    const ParamListing& listing() const override { return listing_; }
    std::span<const Vst3UnitInfo> units() const override { return {}; }
    ProcessDriver& driver() override { return driver_; }
    void connect_edit_context(gui::ParamEditContext& edits) override { edits_ = &edits; }
    std::optional<std::string> save_state() const override { return std::nullopt; }
    bool load_state(std::string_view, std::function<void()>) override { return false; }

    gui::ParamEditContext* edits_ = nullptr;

private:
    bool prepare(const AudioSettings&) override { return true; }
    void clear_filter_state() override {}
    void process_piece(float* const*, uint32_t, uint32_t) override {}
    std::span<const ParamEntry> parameters() const override { return listing_.entries(); }

    std::shared_ptr<BoolParameter> switch_;
    ParamListing listing_;
    ProcessDriver driver_;
};

const vst3::ClassIdentity IDENTITY{};
constexpr vst3::PortLayout LAYOUTS[] = {{2, 2}};
const vst3::ModuleBinding MODULE{IDENTITY, LAYOUTS, nullptr, nullptr, nullptr};

TEST(Vst3EditContext, EditsApplyAtOnceAndReachTheHandler) {
    auto binding = std::make_unique<OneParamBinding>();
    OneParamBinding& b = *binding;
    IPtr<FUnknown> instance = owned(vst3::create_vst3_instance(MODULE, std::move(binding)));
    FUnknownPtr<IEditController> controller(instance);
    ASSERT_TRUE(controller);
    ASSERT_NE(b.edits_, nullptr);
    const uint32_t id = b.listing().hash_at(0);

    // Without a handler the value still applies; nothing is sent anywhere.
    gui::edit_normalized(*b.edits_, id, 1.0);
    EXPECT_EQ(controller->getParamNormalized(id), 1.0);

    vst3_host::RecordingHandler handler;
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    b.edits_->begin_edit(id);
    b.edits_->set_normalized(id, 0.0);
    EXPECT_EQ(controller->getParamNormalized(id), 0.0); // at once, before the gesture ends
    b.edits_->set_normalized(id, 1.0);
    b.edits_->end_edit(id);
    using Call = vst3_host::RecordingHandler::Call;
    const std::vector<Call> expected = {
        {'b', id, 0.0}, {'p', id, 0.0}, {'p', id, 1.0}, {'e', id, 0.0}};
    EXPECT_EQ(handler.calls, expected);

    // An id that names no parameter changes nothing and is not sent.
    handler.calls.clear();
    b.edits_->set_normalized(id + 1, 0.0);
    EXPECT_TRUE(handler.calls.empty());

    // After terminate the host's handler is let go.
    FUnknownPtr<IComponent> component(instance);
    component->terminate();
    gui::edit_normalized(*b.edits_, id, 0.0);
    EXPECT_TRUE(handler.calls.empty());
}

} // namespace
} // namespace pv::vst3_test
