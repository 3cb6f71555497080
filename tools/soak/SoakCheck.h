// SoakCheck: the log book after a soak, compared with what the client's script did.
#pragma once

#include "tools/soak/SoakPlan.h"

#include <string>
#include <vector>

namespace tollmark {

// How far a connection's amounts may stray from its scripted length: the meter stamps whole
// seconds and sees the connection come and go a moment late.
inline constexpr double SoakConnectionLeeway = 2.5; // seconds

// The faults of `booked` against the plan, one line each; empty when every connection holds, in
// order, exactly its surcharges (description and amount), then its basic fee (non-prime before
// prime, at least one entry) and its network fee (likewise), with amounts that fit the
// connection's length, and nothing else follows. After the first fault within a connection the
// rest of the log is not compared further (what follows is out of step).
std::vector<std::string> checkSoak(const SoakPlan &plan, const std::vector<SoakEntry> &booked);

} // namespace tollmark
