/*
 * Pins the results file of the race command: one filled-in result is turned into indented JSON and
 * compared with the full expected text, then the rounding of seconds is checked by itself. A
 * change in member order, spacing or number format fails the first test.
 */
#include <gtest/gtest.h>

#include "app/RaceCommandResult.h"
#include "platform/json/JsonUtility.h"

namespace {

// Scripts read the results file by member name and compare files from run to run: the members, their
// order and the nulls of a racer who did not finish are the file's format.
TEST(RaceCommandResult, WritesTheResultsFileFormat) {
    RaceCommandResult result;
    result.track = 1;
    result.type = "LapKnockout";
    result.laps = 2;
    // The largest unsigned 32-bit value, too big for a signed 32-bit integer, must come out whole.
    result.seed = 4294967295LL;
    result.decided = true;
    result.simulatedSeconds = RaceCommandResult::Seconds(80.12349);
    result.physicsSteps = 4000;
    RaceCommandResult::Racer winner;
    winner.position = 1;
    winner.name = "Ana";
    winner.vehicle = "Bolt";
    winner.finished = true;
    winner.totalTime = 75.5;
    winner.bestLap = 37.25;
    winner.lapTimes = {38.25, 37.25};
    // This racer sets no totalTime, bestLap or lapTimes, which come out as null, null and an empty
    // list.
    RaceCommandResult::Racer out;
    out.position = 2;
    out.name = "You";
    out.vehicle = "Titan";
    out.player = true;
    out.knockedOut = true;
    out.knockedOutAt = 40;
    out.respawns = 1;
    result.racers = {winner, out};
    result.messages = {{12.5, "Final Lap!"}};

    EXPECT_EQ(JsonUtility::ToJsonIndented(result, 2), R"({
  "track": 1,
  "type": "LapKnockout",
  "laps": 2,
  "seed": 4294967295,
  "decided": true,
  "simulatedSeconds": 80.123,
  "wallSeconds": 0.0,
  "loadSeconds": 0.0,
  "physicsSteps": 4000,
  "racers": [
    {
      "position": 1,
      "name": "Ana",
      "vehicle": "Bolt",
      "player": false,
      "finished": true,
      "knockedOut": false,
      "knockedOutAt": null,
      "totalTime": 75.5,
      "bestLap": 37.25,
      "lapTimes": [
        38.25,
        37.25
      ],
      "respawns": 0
    },
    {
      "position": 2,
      "name": "You",
      "vehicle": "Titan",
      "player": true,
      "finished": false,
      "knockedOut": true,
      "knockedOutAt": 40.0,
      "totalTime": null,
      "bestLap": null,
      "lapTimes": [],
      "respawns": 1
    }
  ],
  "messages": [
    {
      "time": 12.5,
      "text": "Final Lap!"
    }
  ]
})");
}

// Rounds to the nearest thousandth: 1234.49 ms goes down to 1234, 1234.5001 ms goes up to 1235,
// and -0.4 ms becomes zero.
TEST(RaceCommandResult, SecondsAreKeptToTheMillisecond) {
    EXPECT_DOUBLE_EQ(RaceCommandResult::Seconds(1.23449), 1.234);
    EXPECT_DOUBLE_EQ(RaceCommandResult::Seconds(1.2345001), 1.235);
    EXPECT_DOUBLE_EQ(RaceCommandResult::Seconds(-0.0004), 0);
}

}  // namespace
