// The module's entries, the factory and the class it describes.

#include <cstring>

#include "pluginterfaces/vst/ivstmessage.h"
#include "tests/vst3/fixture.h"

namespace pv::vst3_test {
namespace {

using namespace Steinberg;

TEST(Vst3Module, ExportsTheEntriesOfBothPlatformNames) {
    // Asserted rather than expected: without a loaded module the lookups below have nothing to
    // work on, and the loader's message explains why.
    ASSERT_TRUE(module().loaded()) << module().error();
    for (const char* name :
         {"GetPluginFactory", "ModuleEntry", "ModuleExit", "InitDll", "ExitDll"}) {
        // Expected rather than asserted, so one run lists every missing entry by name.
        EXPECT_NE(module().symbol(name), nullptr) << name;
    }
    using Fn = bool (*)();
    // The entries are called through a plain function pointer, as a host would do it, with the
    // initialising one first and its counterpart after it. Both have to answer true.
    EXPECT_TRUE(reinterpret_cast<Fn>(module().symbol("InitDll"))());
    EXPECT_TRUE(reinterpret_cast<Fn>(module().symbol("ExitDll"))());
}

TEST(Vst3Factory, FactoryInfoAndClassCount) {
    ASSERT_TRUE(module().loaded()) << module().error();
    PFactoryInfo info;
    ASSERT_EQ(factory().getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Palvorin");
    EXPECT_STREQ(info.url, PV_WEB_URL);
    EXPECT_STREQ(info.email, PV_EMAIL);
    EXPECT_EQ(info.flags, 16);
    // A null record is an argument error and must be answered, not written to.
    EXPECT_EQ(factory().getFactoryInfo(nullptr), kInvalidArgument);
    EXPECT_EQ(factory().countClasses(), 1);

    // Every GetPluginFactory call gives a factory of its own, answering all three versions.
    IPtr<IPluginFactory> other = module().factory();
    ASSERT_TRUE(other);
    // Comparing addresses is meaningful because both factories are alive here; a freed one could
    // have its address reused.
    EXPECT_NE(other.get(), &factory());
    EXPECT_TRUE(FUnknownPtr<IPluginFactory2>(other));
    EXPECT_TRUE(FUnknownPtr<IPluginFactory3>(other));
    FUnknownPtr<IPluginFactory3> f3(other);
    // A null context is accepted, so a host with nothing to offer can still make the call.
    EXPECT_EQ(f3->setHostContext(nullptr), kResultOk);
}

TEST(Vst3Factory, ClassInfoInAllThreeForms) {
    ASSERT_TRUE(module().loaded()) << module().error();
    PClassInfo ci;
    ASSERT_EQ(factory().getClassInfo(0, &ci), kResultOk);
    // A class id is 16 raw bytes without a terminator, so it is compared by length and not as a
    // string.
    EXPECT_EQ(std::memcmp(ci.cid, CLASS_ID, 16), 0);
    EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(ci.category, "Audio Module Class");
    EXPECT_STREQ(ci.name, "Palvorin EQ");

    // The newer records come from the same factory through a query for the later interface, so the
    // three forms must agree on id, name and category.
    FUnknownPtr<IPluginFactory2> f2(&factory());
    ASSERT_TRUE(f2);
    PClassInfo2 c2;
    ASSERT_EQ(f2->getClassInfo2(0, &c2), kResultOk);
    EXPECT_EQ(std::memcmp(c2.cid, CLASS_ID, 16), 0);
    EXPECT_EQ(c2.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c2.category, "Audio Module Class");
    EXPECT_STREQ(c2.name, "Palvorin EQ");
    EXPECT_EQ(c2.classFlags, 2u);
    EXPECT_STREQ(c2.subCategories, "Fx|EQ");
    EXPECT_STREQ(c2.vendor, "Palvorin");
    EXPECT_STREQ(c2.version, "1.2.0");
    EXPECT_STREQ(c2.sdkVersion, "VST 3.6.14");

    FUnknownPtr<IPluginFactory3> f3(&factory());
    ASSERT_TRUE(f3);
    PClassInfoW cw;
    ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
    EXPECT_EQ(std::memcmp(cw.cid, CLASS_ID, 16), 0);
    EXPECT_EQ(cw.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(cw.category, "Audio Module Class");
    // Name, vendor and versions are UTF-16 in this form and are converted before comparing;
    // category and subcategories stay plain char strings.
    EXPECT_EQ(vst3_host::to_utf8(cw.name), "Palvorin EQ");
    EXPECT_EQ(cw.classFlags, 2u);
    EXPECT_STREQ(cw.subCategories, "Fx|EQ");
    EXPECT_EQ(vst3_host::to_utf8(cw.vendor), "Palvorin");
    EXPECT_EQ(vst3_host::to_utf8(cw.version), "1.2.0");
    EXPECT_EQ(vst3_host::to_utf8(cw.sdkVersion), "VST 3.6.14");

    // Index 1 and null records are refused in every form.
    EXPECT_EQ(factory().getClassInfo(1, &ci), kInvalidArgument);
    EXPECT_EQ(f2->getClassInfo2(1, &c2), kInvalidArgument);
    EXPECT_EQ(f3->getClassInfoUnicode(1, &cw), kInvalidArgument);
    // A negative index needs a lower bound check of its own: a test against the class count of 1
    // alone would let -1 through.
    EXPECT_EQ(factory().getClassInfo(-1, &ci), kInvalidArgument);
    EXPECT_EQ(factory().getClassInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(f2->getClassInfo2(0, nullptr), kInvalidArgument);
    EXPECT_EQ(f3->getClassInfoUnicode(0, nullptr), kInvalidArgument);
}

TEST(Vst3Factory, CreateInstanceRefusesWrongClassInterfaceOrNull) {
    ASSERT_TRUE(module().loaded()) << module().error();
    // Sixteen characters, the full length of a class id, so it is refused for its content and not
    // for being too short.
    const char other_class[] = "vlaProniEQ000002";
    struct Case {
        const char* name;
        FIDString cid;
        FIDString iid;
    };
    // Each case spoils just one of the two ids, so a refusal points at that argument. The
    // interfaces refused here are real ones that the created object does not offer.
    const Case cases[] = {
        {"other class", other_class, Vst::IComponent::iid},
        {"null class", nullptr, Vst::IComponent::iid},
        {"connection point", CLASS_ID, Vst::IConnectionPoint::iid},
        {"factory interface", CLASS_ID, IPluginFactory::iid},
        {"null interface", CLASS_ID, nullptr},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy so that the check below proves the factory cleared it. A
        // caller that ignores the answer then finds null and not a stale pointer.
        void* obj = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(factory().createInstance(c.cid, c.iid, &obj), kInvalidArgument) << c.name;
        EXPECT_EQ(obj, nullptr) << c.name;
    }
    // Kept out of the loop, as there is no result pointer to inspect afterwards.
    EXPECT_EQ(factory().createInstance(CLASS_ID, Vst::IComponent::iid, nullptr), kInvalidArgument);
}

// Creates the object once through each interface and checks that it makes no difference which one
// the host asks for first.
TEST(Vst3Factory, OneObjectIsComponentAndController) {
    ASSERT_TRUE(module().loaded()) << module().error();
    const FUID* interfaces[] = {&FUnknown::iid,
                                &IPluginBase::iid,
                                &Vst::IComponent::iid,
                                &Vst::IAudioProcessor::iid,
                                &Vst::IEditController::iid,
                                &Vst::IUnitInfo::iid};
    for (const FUID* iid : interfaces) {
        void* obj = nullptr;
        ASSERT_EQ(factory().createInstance(CLASS_ID, iid->toTUID(), &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        // Valid for whichever interface was requested, because each of them derives from FUnknown
        // and its pointer can be used as one.
        auto* unknown = static_cast<FUnknown*>(obj);
        // Every interface is reachable from every other, and all lead to one object.
        void* component = nullptr;
        void* controller = nullptr;
        ASSERT_EQ(unknown->queryInterface(Vst::IComponent::iid, &component), kResultOk);
        ASSERT_EQ(unknown->queryInterface(Vst::IEditController::iid, &controller), kResultOk);
        void* back = nullptr;
        // Going from the controller back to the component must give the very same pointer; a
        // separate controller object would show up as a different one.
        ASSERT_EQ(static_cast<Vst::IEditController*>(controller)
                      ->queryInterface(Vst::IComponent::iid, &back),
                  kResultOk);
        EXPECT_EQ(back, component);
        void* view = reinterpret_cast<void*>(0x1);
        // The failed query has to clear its result and add no reference, otherwise the count at
        // the end would not come out even.
        EXPECT_EQ(unknown->queryInterface(Vst::IConnectionPoint::iid, &view), kNoInterface);
        EXPECT_EQ(view, nullptr);
        // A separate controller class does not exist.
        TUID cid{};
        // Any answer but kResultOk tells the host to look for the controller on the component
        // itself.
        EXPECT_NE(static_cast<Vst::IComponent*>(component)->getControllerClassId(cid), kResultOk);
        static_cast<FUnknown*>(back)->release();
        static_cast<FUnknown*>(controller)->release();
        static_cast<FUnknown*>(component)->release();
        // Creation gave one reference and the three successful queries one each, so 4 in all.
        // After the three releases above, this last one must reach 0; anything else means a leaked
        // reference or a second object.
        EXPECT_EQ(unknown->release(), 0u);
    }
}

} // namespace
} // namespace pv::vst3_test
