// MeterGauge: what the spending-limit check sees of the meter window's gauge.
#pragma once

namespace tollmark {

// The gauge Panel3D1 fills by a whole-number percentage and refuses any value outside 0 to 100,
// keeping the fill it had.
class MeterGauge
{
public:
    virtual ~MeterGauge() = default;
    // Returns false, changing nothing, when `percent` lies outside 0 to 100.
    virtual bool setFillPercent(int percent) = 0;

    // Whether the spending-limit check has told the user that the log book's total lies beyond
    // the currency range; it says so once, until the total is back within it.
    bool totalBeyondRangeTold = false;
};

} // namespace tollmark
