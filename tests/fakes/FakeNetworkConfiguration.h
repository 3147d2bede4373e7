#pragma once

#include "platform/NetworkConfiguration.h"

#include <QPromise>

#include <memory>

namespace fakes {

// A network set-up the test chooses; either read can be made to fail. A lease refresh stays
// under way until the test answers it.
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

    QFuture<bool> refreshLeases(const QStringList &adapterNames) override
    {
        refreshAsked << adapterNames;
        refresh = std::make_shared<QPromise<bool>>();
        refresh->start();
        return refresh->future();
    }
    // Ends the refresh under way: from now on adapters() gives `answered`.
    void answerRefresh(std::vector<platform::AdapterInformation> answered)
    {
        const bool changed = true;
        adapterList = std::move(answered);
        refresh->addResult(changed);
        refresh->finish();
    }

    platform::FixedInformation fixed;
    std::vector<platform::AdapterInformation> adapterList;
    bool failFixed = false;
    bool failAdapters = false;
    int fixedReads = 0;
    int adapterReads = 0;
    QList<QStringList> refreshAsked;
    std::shared_ptr<QPromise<bool>> refresh;
};

} // namespace fakes
