// ImGui keeps one current context for the whole process: windows whose frames run on different
// threads (the host's GUI thread, a loop thread of our own per window) must take turns.
#include "framework/platform/imgui_session.h"

#include <atomic>
#include <gtest/gtest.h>
#include <imgui.h>
#include <thread>
#include <vector>

namespace pv::platform {
namespace {

TEST(ImGuiSession, FramesOnSeveralThreadsEachKeepTheirOwnContext) {
    constexpr int kThreads = 3;
    constexpr int kFrames = 300;
    std::atomic<int> wrong_context{0};
    std::atomic<int> frames{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ImGuiSession session(1.f + static_cast<float>(t));
            InputQueue input;
            // Building the font atlas takes long: start the frames together.
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int f = 0; f < kFrames; ++f) {
                session.with_current([&] {
                    session.frame(
                        300, 200, 0.02f, input,
                        [&] {
                            for (int w = 0; w < 4; ++w) {
                                if (ImGui::GetCurrentContext() != session.context())
                                    ++wrong_context;
                                ImGui::Begin(w % 2 ? "a" : "b");
                                ImGui::Text("frame %d of thread %d", f, t);
                                ImGui::End();
                            }
                        },
                        nullptr);
                    if (ImGui::GetCurrentContext() != session.context())
                        ++wrong_context;
                });
                ++frames;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(frames.load(), kThreads * kFrames);
    EXPECT_EQ(wrong_context.load(), 0);
}

} // namespace
} // namespace pv::platform
