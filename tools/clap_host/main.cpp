// clap_host <library.clap> [plugin-id]: loads a CLAP library and prints what a host learns
// from it (descriptors, extensions, ports, parameters with their default texts), then runs one
// second of silence through the instance and saves its state, as a quick manual check.

#include "tools/clap_host/host.h"

#include <cstdio>
#include <cstring>

namespace abi = pv::clap;
using namespace pv::clap_host;

// Exit codes tell the failures apart: 2 for a missing argument, 1 when the library, its factory or
// the instance cannot be had. Later steps only shape the printout, so a refused activation or a
// failed save still ends in 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <library.clap> [plugin-id]\n", argv[0]);
        return 2;
    }
    std::string error;
    auto library = Library::open(argv[1], error);
    if (!library) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const abi::clap_plugin_factory* factory = library->factory();
    if (factory == nullptr) {
        std::fprintf(stderr, "no plug-in factory\n");
        return 1;
    }
    const uint32_t count = factory->get_plugin_count(factory);
    std::printf("plug-ins: %u\n", count);
    for (uint32_t i = 0; i < count; ++i) {
        const abi::clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, i);
        // An index without a descriptor is skipped, so the list can be shorter than the count
        // printed above it.
        if (d == nullptr) {
            continue;
        }
        std::printf("  %s  \"%s\" by %s, %s (CLAP %u.%u.%u)\n    %s\n    features:", d->id, d->name,
                    d->vendor, d->version, d->clap_version.major, d->clap_version.minor,
                    d->clap_version.revision, d->description);
        // The feature list has no length: a null entry ends it, and a null list prints nothing.
        for (const char* const* f = d->features; f != nullptr && *f != nullptr; ++f) {
            std::printf(" %s", *f);
        }
        std::printf("\n");
    }
    const abi::clap_plugin_descriptor* first = factory->get_plugin_descriptor(factory, 0);
    // The command line wins over the first descriptor, whose id is read only if that descriptor
    // exists.
    const char* id = argc > 2 ? argv[2] : (first != nullptr ? first->id : "");
    Host host;
    // Locals are destroyed in reverse order, so the instance goes before the host and the library
    // it was built with.
    Instance instance(*library, host, id);
    if (!instance.valid()) {
        std::fprintf(stderr, "cannot create %s\n", id);
        return 1;
    }

    std::printf("extensions:");
    for (const char* ext : {abi::CLAP_EXT_AUDIO_PORTS, abi::CLAP_EXT_AUDIO_PORTS_CONFIG,
                            abi::CLAP_EXT_GUI, abi::CLAP_EXT_LATENCY, abi::CLAP_EXT_PARAMS,
                            abi::CLAP_EXT_REMOTE_CONTROLS, abi::CLAP_EXT_RENDER,
                            abi::CLAP_EXT_STATE, abi::CLAP_EXT_TAIL, abi::CLAP_EXT_NOTE_PORTS}) {
        // Only presence matters here, so the pointer is fetched as void and never used.
        if (instance.extension<void>(ext) != nullptr) {
            std::printf(" %s", ext);
        }
    }
    std::printf("\n");

    if (const auto* configs = instance.extension<abi::clap_plugin_audio_ports_config>(
            abi::CLAP_EXT_AUDIO_PORTS_CONFIG)) {
        for (uint32_t i = 0; i < configs->count(instance.plugin()); ++i) {
            // Zeroed for each index, so no field carries over from the previous configuration.
            abi::clap_audio_ports_config c{};
            if (configs->get(instance.plugin(), i, &c)) {
                std::printf("config %u \"%s\": in %u (%s), out %u (%s)\n", c.id, c.name,
                            c.main_input_channel_count, c.main_input_port_type,
                            c.main_output_channel_count, c.main_output_port_type);
            }
        }
    }

    if (instance.params() != nullptr) {
        const uint32_t n = instance.params()->count(instance.plugin());
        std::printf("parameters: %u\n", n);
        for (uint32_t i = 0; i < n; ++i) {
            auto info = param_info(instance, i);
            if (!info) {
                continue;
            }
            // The default is turned into text by the plug-in itself; a "?" below marks a value it
            // gave no text for.
            const auto text = value_to_text(instance, info->id, info->default_value);
            std::printf("  %3u id %10u flags 0x%03x  %-22s [%s] max %g default %s\n", i, info->id,
                        info->flags, info->name, info->module, info->max_value,
                        text ? text->c_str() : "?");
        }
    }

    // The && keeps start_processing from running on an instance that did not activate.
    if (instance.activate(48000.0, 1, 512) && instance.start_processing()) {
        // 94 blocks of 512 frames make 48128, the first multiple to reach the 48000 frames of one
        // second; 93 would give 47616.
        for (int b = 0; b < 94; ++b) {
            // Built anew for each block, so what one call leaves in the buffers does not feed the
            // next.
            AudioBuffers audio(2, 2, 512, true);
            audio.process(instance, nullptr, nullptr);
        }
        std::printf("processed 1 s of silence at 48000 Hz\n");
    }
    if (instance.state() != nullptr) {
        MemoryOStream out;
        const bool saved = instance.state()->save(instance.plugin(), out.clap());
        // The size is printed for a failed save too, showing how much was written before it gave
        // up.
        std::printf("state: %s, %zu bytes\n", saved ? "saved" : "save failed", out.bytes.size());
    }
    return 0;
}
