#pragma once

#include "platform/NetworkConfiguration.h"

namespace fakes {

// A network set-up the test chooses; either read can be made to fail.
class FakeNetworkConfiguration final : public platform::NetworkConfiguration {
public:
    platform::Result<platform::FixedInformation> fixedInformation() override
    {
        ++fixedReads;
        if (failFixed)
            return platform::Error{87, QStringLiteral("The parameter is incorrect.")};
        return fixed;
    }
    platform::Result<std::vector<platform::AdapterInformation>> adapters() override
    {
        ++adapterReads;
        if (failAdapters)
            return platform::Error{232, QStringLiteral("No data")};
        return adapterList;
    }

    platform::FixedInformation fixed;
    std::vector<platform::AdapterInformation> adapterList;
    bool failFixed = false;
    bool failAdapters = false;
    int fixedReads = 0;
    int adapterReads = 0;
};

} // namespace fakes
