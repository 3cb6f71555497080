// Tests of the soak's plan and of its check, which must find every way a log book can depart from
// what the client's script did.
#include "tools/soak/SoakCheck.h"
#include "tools/soak/SoakPlan.h"
#include "tools/wincim/CimCatalogue.h"
#include "tools/wincim/CimScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tollmark;

TEST(SoakPlan, HalfAnHourGoesRoundTheWholeCatalogueInAScriptTheClientTakes)
{
    const SoakPlan plan = planSoak(30 * 60);
    const Expected<CimScript::Actions> parsed = CimScript::parse(plan.script);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_TRUE(unplannedCatalogueWords().empty());
    for (const CimDestination *d = CimCatalogue::begin(); d != CimCatalogue::end(); ++d)
        EXPECT_GE(
            plan.visits.count(std::string(d->word)) ? plan.visits.at(std::string(d->word)) : 0, 2)
            << d->word;
    ASSERT_GE(plan.connections.size(), 5u);
    double before = 0;
    for (const SoakConnection &c : plan.connections) {
        EXPECT_GT(c.online, before);
        EXPECT_GT(c.offline, c.online + 15);
        before = c.offline;
    }
    EXPECT_LE(plan.end, 30 * 60);
    EXPECT_GT(plan.end, 29 * 60);
}

// The short pass of the tests: a minute and a half of three connections, each with stays of
// another kind, every one of them a whole started minute.
TEST(SoakPlan, ABriskMinuteAndAHalfMakesThreeConnectionsOfDifferentStays)
{
    const SoakPlan plan = planSoak(90, SoakPace::Brisk);
    const Expected<CimScript::Actions> parsed = CimScript::parse(plan.script);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    ASSERT_EQ(plan.connections.size(), 3u);
    std::vector<std::string> stays;
    for (const SoakConnection &c : plan.connections)
        for (const SoakEntry &e : c.surcharges) {
            stays.push_back(e.description);
            EXPECT_EQ(e.amount % 10, 0) << e.description; // a whole minute at a whole rate
        }
    EXPECT_EQ(stays, (std::vector<std::string>{"CB Simulator", "Executive News Service",
                                               "Stock Quotes +", "Research Library $"}));
    EXPECT_LE(plan.end, 90);
    // The memory is judged from the end of the first connection: a minute of the run is left.
    EXPECT_LE(plan.connections.front().offline + 60, plan.end);
}

TEST(SoakCheck, FindsEveryDepartureFromThePlan)
{
    // One connection of 100 seconds with two stays: basic (100 + 60) seconds at 6.00 an hour is
    // 0.2667, network 100 seconds at 2.40 an hour 0.0667.
    SoakPlan plan;
    plan.connections.push_back({10, 110, {{"Stock Quotes +", 800}, {"CB Simulator", 2000}}, {}});
    const std::vector<SoakEntry> exact = {{"Stock Quotes +", 800},
                                          {"CB Simulator", 2000},
                                          {"Prime-Time Basic Charges", 2667},
                                          {"Prime-Time Network Charges", 667}};
    struct Case
    {
        const char *what;
        std::vector<SoakEntry> booked;
        bool fault;
    } cases[] = {
        {"as planned", exact, false},
        {"a connection across 19:00, split in two",
         {exact[0],
          exact[1],
          {"Non-Prime Basic Charges", 1000},
          {"Prime-Time Basic Charges", 1667},
          {"Non-Prime Network Charges", 300},
          {"Prime-Time Network Charges", 367}},
         false},
        {"a second late", {exact[0], exact[1], {exact[2].description, 2683}, exact[3]}, false},
        {"a stay missing", {exact[0], exact[2], exact[3]}, true},
        {"a stay of a minute too many",
         {exact[0], {"CB Simulator", 3000}, exact[2], exact[3]},
         true},
        {"stays in the wrong order", {exact[1], exact[0], exact[2], exact[3]}, true},
        {"no network fee", {exact[0], exact[1], exact[2]}, true},
        {"network before basic", {exact[0], exact[1], exact[3], exact[2]}, true},
        {"prime before non-prime",
         {exact[0], exact[1], exact[2], {"Non-Prime Basic Charges", 10}, exact[3]},
         true},
        {"a connection five seconds too long",
         {exact[0], exact[1], {exact[2].description, 2750}, exact[3]},
         true},
        {"a record the script did not make",
         {exact[0], exact[1], exact[2], exact[3], exact[0]},
         true},
        {"nothing", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> faults = checkSoak(plan, c.booked);
        EXPECT_EQ(!faults.empty(), c.fault) << (faults.empty() ? "" : faults[0]);
    }
}

TEST(SoakCheck, FindsAMissedDisconnectBetweenTwoConnections)
{
    // Two connections of 100 seconds, 50 seconds apart; the second has no stay with a surcharge.
    SoakPlan plan;
    plan.connections.push_back({10, 110, {{"Stock Quotes +", 800}}, {}});
    plan.connections.push_back({160, 260, {}, {}});
    const SoakEntry basic = {"Prime-Time Basic Charges", 2667};
    const SoakEntry network = {"Prime-Time Network Charges", 667};
    struct Case
    {
        const char *what;
        std::vector<SoakEntry> booked;
        bool fault;
    } cases[] = {
        {"as planned", {{"Stock Quotes +", 800}, basic, network, basic, network}, false},
        // Seen as one connection of 250 seconds: its fees fit neither.
        {"the disconnect missed",
         {{"Stock Quotes +", 800}, {basic.description, 5167}, {network.description, 1667}},
         true},
        {"the second connection missed", {{"Stock Quotes +", 800}, basic, network}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> faults = checkSoak(plan, c.booked);
        EXPECT_EQ(!faults.empty(), c.fault) << (faults.empty() ? "" : faults[0]);
    }
}
