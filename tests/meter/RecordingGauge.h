// RecordingGauge: a gauge for tests that refuses what Panel3D1 refuses and remembers every setting.
#pragma once

#include "meter/MeterGauge.h"

#include <vector>

namespace tollmark {

class RecordingGauge : public MeterGauge
{
public:
    int fill = -1; // -1: never set
    std::vector<int> offered;

    bool setFillPercent(int percent) override
    {
        offered.push_back(percent);
        if (percent < 0 || percent > 100)
            return false;
        fill = percent;
        return true;
    }
};

} // namespace tollmark
