// Some hosts create plug-in instances on threads with small stacks: creating one, editor state
// included, must fit in 128 KB, in the optimised build and under the sanitizers' larger frames.

#include "tools/clap_host/host.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <string>

namespace {

using pv::clap_host::Host;
using pv::clap_host::Instance;
using pv::clap_host::Library;

constexpr std::size_t SMALL_STACK = 128 * 1024;

struct CreateOnThread {
    const Library* library = nullptr;
    bool created = false;
    bool has_gui = false;
};

void* create_and_destroy(void* arg) {
    auto* job = static_cast<CreateOnThread*>(arg);
    // This thread is the host's main thread for the instance's whole life.
    Host host;
    Instance instance(*job->library, host, PV_CLAP_ID);
    job->created = instance.valid();
    job->has_gui = job->created && instance.extension<void>("clap.gui") != nullptr;
    return nullptr;
}

TEST(ClapSmallStack, AnInstanceWithItsEditorIsCreatedOnAThreadWith128KbOfStack) {
    std::string error;
    auto library = Library::open(PV_PLUGIN_LIBRARY, error);
    ASSERT_TRUE(library) << error;
    CreateOnThread job{library.get()};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, SMALL_STACK), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, create_and_destroy, &job), 0);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_TRUE(job.created);
    // The editor object exists from creation on, so the instance offers its window.
    EXPECT_TRUE(job.has_gui);
}

} // namespace
