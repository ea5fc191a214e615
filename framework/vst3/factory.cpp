/*
 * Describes the module's single class to a VST3 host and creates instances of it. Every info query
 * is answered from the identity in the module binding, and the three class-info forms share two
 * fill helpers that take the text encoder as an argument. To create an instance, the factory has
 * the binding make the plug-in, wraps it in a component object and asks that object for the
 * interface the host wants.
 */
#include "framework/vst3/factory.h"

#include <cstring>

#include "framework/vst3/instance.h"
#include "framework/vst3/ref_count.h"
#include "framework/vst3/strings.h"

namespace pv::vst3 {
namespace {

using namespace Steinberg;

class Factory final : public IPluginFactory3 {
public:
    // The joined subcategories are built once here and copied into each record later. The binding
    // is kept by reference, so it has to outlive the factory.
    explicit Factory(const ModuleBinding& binding)
        : binding_(binding),
          subcategories_(join_vst3_subcategories(binding.identity.subcategories)) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr || iid == nullptr) {
            return kInvalidArgument;
        }
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid)) {
            // The reference is counted before the pointer is handed out, because each successful
            // query gives the caller one reference to release.
            addRef();
            *obj = static_cast<IPluginFactory3*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    PV_VST3_REFCOUNTED_METHODS

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
        if (info == nullptr) {
            return kInvalidArgument;
        }
        *info = PFactoryInfo();
        const ClassIdentity& id = binding_.identity;
        copy_utf8(id.vendor, info->vendor, PFactoryInfo::kNameSize);
        copy_utf8(id.url, info->url, PFactoryInfo::kURLSize);
        copy_utf8(id.email, info->email, PFactoryInfo::kEmailSize);
        info->flags = id.factory_flags;
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override { return 1; }

    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
        // Index 0 is the only one that exists, in line with countClasses; nothing is written to
        // the record for any other.
        if (index != 0 || info == nullptr) {
            return kInvalidArgument;
        }
        *info = PClassInfo();
        fill_class_info(*info, copy_utf8);
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
        if (index != 0 || info == nullptr) {
            return kInvalidArgument;
        }
        *info = PClassInfo2();
        fill_class_info(*info, copy_utf8);
        fill_class_info2(*info, copy_utf8);
        return kResultOk;
    }

    // As getClassInfo2, with name, vendor and both versions in UTF-16; the category and the
    // subcategories stay 8-bit.
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
        if (index != 0 || info == nullptr) {
            return kInvalidArgument;
        }
        *info = PClassInfoW();
        fill_class_info(*info, copy_utf16);
        fill_class_info2(*info, copy_utf16);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override {
        if (obj == nullptr) {
            return kInvalidArgument;
        }
        *obj = nullptr;
        // The class id is compared as 16 raw bytes, not as a C string, since an id may contain
        // zero bytes that would end a string comparison early.
        if (cid == nullptr || iid == nullptr ||
            std::memcmp(cid, binding_.identity.class_id.data(), sizeof(TUID)) != 0) {
            return kInvalidArgument;
        }
        // Ownership of the new plug-in moves into the instance, so releasing the instance's last
        // reference is enough to clean up both.
        FUnknown* instance = create_vst3_instance(binding_, binding_.create());
        // The host's reference comes from queryInterface; ours is dropped either way, so an
        // interface the instance does not implement leaves no object behind.
        const tresult answer = instance->queryInterface(iid, obj);
        instance->release();
        if (answer != kResultOk) {
            *obj = nullptr;
            return kInvalidArgument;
        }
        return kResultOk;
    }

    tresult PLUGIN_API setHostContext(FUnknown* /*context*/) override { return kResultOk; }

private:
    // The fields every class info shares; `copy_name` writes the name in the record's encoding.
    template <typename Info, typename CopyText>
    void fill_class_info(Info& info, CopyText copy_name) const {
        const ClassIdentity& id = binding_.identity;
        // These are the same bytes createInstance compares, so an id the host reads here finds the
        // class again.
        std::memcpy(info.cid, id.class_id.data(), sizeof(TUID));
        info.cardinality = id.cardinality;
        copy_utf8(id.category, info.category, std::size(info.category));
        // std::size counts elements rather than bytes, so the limit is right for both 8-bit and
        // UTF-16 arrays.
        copy_name(id.name, info.name, std::size(info.name));
    }

    // The fields that version 2 and the Unicode form add.
    template <typename Info, typename CopyText>
    void fill_class_info2(Info& info, CopyText copy_text) const {
        const ClassIdentity& id = binding_.identity;
        info.classFlags = static_cast<uint32>(id.class_flags);
        copy_utf8(subcategories_, info.subCategories, std::size(info.subCategories));
        copy_text(id.vendor, info.vendor, std::size(info.vendor));
        copy_text(id.version, info.version, std::size(info.version));
        copy_text(id.sdk_version, info.sdkVersion, std::size(info.sdkVersion));
    }

    const ModuleBinding& binding_;
    const std::string subcategories_;
    RefCount refs_;
};

} // namespace

std::string join_vst3_subcategories(std::span<const std::string_view> subcategories) {
    std::string joined;
    for (std::string_view s : subcategories) {
        // The separator goes before an entry, and only once something has been written. For "Fx",
        // "EQ", "Stereo" the text grows as "Fx", "Fx|EQ", "Fx|EQ|Stereo"; an empty list gives an
        // empty string.
        if (!joined.empty()) {
            joined += '|';
        }
        joined += s;
    }
    return joined;
}

IPluginFactory3* create_vst3_factory(const ModuleBinding& binding) {
    return new Factory(binding);
}

} // namespace pv::vst3
