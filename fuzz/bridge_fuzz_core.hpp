// A core on the tests' headless backend, as the bridge fuzz targets need it:
// the real definition and permission table, a fixed key.
#pragma once

#include <memory>
#include <string>

#include "headless_backend.hpp"
#include "host/app_builder.hpp"
#include "host/bridge/bridge.hpp"
#include "host/core/application_core.hpp"

namespace veloria::fuzz {

inline constexpr const char* kFuzzKey = "fuzzkey0fuzzkey1fuzz";

struct FuzzCore {
    host::testing::HeadlessBackend backend;
    std::shared_ptr<host::ApplicationCore> core;
    std::unique_ptr<host::Bridge> bridge;

    FuzzCore() {
        auto definition = definition::build_app_definition({});
        if (!definition) std::abort();
        core = std::make_shared<host::ApplicationCore>(backend, kFuzzKey, std::move(definition.value()));
        if (!assemble_core(*core)) std::abort();
        bridge = std::make_unique<host::Bridge>(*core);
    }

    static FuzzCore& get() {
        static FuzzCore instance;
        return instance;
    }
};

}  // namespace veloria::fuzz
