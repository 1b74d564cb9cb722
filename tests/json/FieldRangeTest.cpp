/*
 * Declares number ranges on a record's fields and checks that reading JSON into the record
 * enforces them. The text is parsed to a JsonValue first; ReadFields then walks the record's type
 * table and leaves its error line in the ReadContext.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/json/JsonValue.h"
#include "platform/reflect/TypeBuilder.h"

namespace {

struct Axle {
    PITLANE_RECORD(Axle)
    float camber = 0;
    int spokes = 5;
    Vector3 offset;
    float free = 0;
};

// Range applies to the field named just before it, so the order of this chain matters. On a
// Vector3 it holds for each coordinate separately, and a field without it, such as free, takes
// numbers far outside the others' ranges.
void Axle::Reflect(TypeBuilder<Axle>& type) {
    type.Field("camber", &Axle::camber)
        .Range(-10, 10, "degrees")
        .Field("spokes", &Axle::spokes)
        .Range(3, 12)
        .Field("offset", &Axle::offset)
        .Range(-2.5, 2.5, "m")
        .Field("free", &Axle::free);
}

struct Case {
    const char* what;
    const char* json;
    const char* error;  // empty: reads
};

// A declared range is checked before the field's own reader, at the number that breaks it, with the same
// "<file>: <json pointer>: <what>" line every reader reports.
TEST(FieldRange, RefusesNumbersOutsideTheDeclaredRangeAtTheirPointer) {
    // Both ends belong to the range: -10, 12 and 2.5 are accepted. A string is not a number to
    // compare, so the range check lets it pass and the field's reader reports the wrong kind.
    const Case cases[] = {
        {"InsideAndOnTheEnds", R"({"camber": -10, "spokes": 12, "offset": [2.5, 0, -2.5], "free": 1e9})", ""},
        {"BelowTheLowEnd", R"({"camber": -10.5})",
         "axle.json: /camber: expected a number from -10 to 10 degrees, found -10.5"},
        {"WholeNumbers", R"({"spokes": 40})", "axle.json: /spokes: expected a whole number from 3 to 12, found 40"},
        {"OneCoordinate", R"({"offset": [0, 3, 0]})",
         "axle.json: /offset/1: expected a number from -2.5 to 2.5 m, found 3"},
        {"WrongKindIsTheReadersToName", R"({"camber": "flat"})",
         "axle.json: /camber: expected a number, found a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JsonValue::ParseResult parsed = JsonValue::Parse(c.json);
        ASSERT_TRUE(parsed.ok);
        // A fresh record and context for each row keep one row's values and error out of the next.
        Axle axle;
        ReadContext context("axle.json");
        bool ok = ReadFields(TypeOf<Axle>(), &axle, parsed.value, context);
        EXPECT_EQ(ok, std::string(c.error).empty());
        EXPECT_EQ(context.error(), c.error);
        if (ok) {
            // Just the first row reads without an error, so its values can be written out here.
            EXPECT_EQ(axle.camber, -10);
            EXPECT_EQ(axle.offset, Vector3(2.5f, 0, -2.5f));
        }
    }
    // The table keeps the range for whoever documents or checks the data.
    const FieldInfo* camber = TypeOf<Axle>().FindField("camber");
    ASSERT_TRUE(camber && camber->range);
    EXPECT_EQ(camber->range->unit, "degrees");
    EXPECT_FALSE(TypeOf<Axle>().FindField("free")->range);
}

}  // namespace
