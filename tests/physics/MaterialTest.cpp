/*
 * Checks how colliders share or own a material, how a material is read from JSON, how wheel
 * settings survive copying, and the shape of the friction curve. A collider uses the shared
 * material until material() is first called, which makes a copy that it uses from then on.
 */
#include "platform/json/JsonValue.h"
#include "platform/physics/SphereCollider.h"
#include "platform/reflect/ReadContext.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

namespace {

class MaterialTest : public EngineTest {};

TEST_F(MaterialTest, OwnCopyIsNamedAsAnInstanceAndKeptApart) {
    auto shared = Asphalt();
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    auto* first = a->AddComponent<BoxCollider>();
    auto* second = b->AddComponent<BoxCollider>();
    first->SetSharedMaterial(shared);
    second->SetSharedMaterial(shared);
    EXPECT_EQ(first->effectiveMaterial(), shared.get());

    PhysicMaterial* own = first->material();
    EXPECT_EQ(own->name, "asphalt (Instance)");
    EXPECT_EQ(own->dynamicFriction, shared->dynamicFriction);
    EXPECT_EQ(first->material(), own) << "made once";
    EXPECT_EQ(first->effectiveMaterial(), own);
    own->dynamicFriction = 0.1f;
    // The change went to the copy, so the shared material and the second collider that uses it
    // stay as they were.
    EXPECT_EQ(shared->dynamicFriction, 1.0f);
    EXPECT_EQ(second->effectiveMaterial(), shared.get());

    auto* bare = GameObject::Create("C")->AddComponent<SphereCollider>();
    EXPECT_EQ(bare->effectiveMaterial(), nullptr);
    // Even with no material set, material() makes one to write to, so callers get an object where
    // effectiveMaterial() gave null.
    EXPECT_EQ(bare->material()->name, "Default (Instance)");
}

TEST_F(MaterialTest, FieldsReadAnInlineMaterialAndReportAMissingFile) {
    auto parsed = JsonValue::Parse(R"({"name": "grass", "dynamicFriction": 0.4, "bounciness": 0.1})");
    ASSERT_TRUE(parsed.ok);
    std::shared_ptr<PhysicMaterial> material;
    ReadContext context("test.scene.json");
    ASSERT_TRUE(FieldCodec<std::shared_ptr<PhysicMaterial>>::Read(material, parsed.value, context));
    EXPECT_EQ(material->name, "grass");
    EXPECT_FLOAT_EQ(material->dynamicFriction, 0.4f);
    // The JSON leaves this field out, so it keeps the default of 0.6.
    EXPECT_FLOAT_EQ(material->staticFriction, 0.6f);
    EXPECT_FLOAT_EQ(material->bounciness, 0.1f);

    // A plain string names a material file, where an object holds the material itself.
    auto named = JsonValue::Parse(R"("no_such_surface")");
    ReadContext failing("test.scene.json");
    EXPECT_FALSE(FieldCodec<std::shared_ptr<PhysicMaterial>>::Read(material, named.value, failing));
    EXPECT_NE(failing.error().find("no_such_surface"), std::string::npos);
    // The failure is also logged, with the full file name built from the string.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no_such_surface.physicmaterial.json"));
}

TEST_F(MaterialTest, WheelSettingsTravelWithCopies) {
    GameObject* car = GameObject::Create("Car");
    auto* wheel = GameObject::Create("Wheel")->AddComponent<WheelCollider>();
    // The wheel sits on a child, so the copy has to take the settings of the whole hierarchy
    // along.
    wheel->transform()->SetParent(car->transform(), false);
    wheel->suspensionSpring = JointSpring{25000, 2000, 0.3f};
    wheel->sidewaysFriction.stiffness = 1.5f;
    wheel->radius = 0.34f;
    GameObject* copy = Object::Instantiate(car);
    auto* copied = copy->GetComponentInChildren<WheelCollider>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->suspensionSpring.spring, 25000);
    EXPECT_EQ(copied->suspensionSpring.targetPosition, 0.3f);
    EXPECT_EQ(copied->sidewaysFriction.stiffness, 1.5f);
    EXPECT_EQ(copied->radius, 0.34f);
}

TEST_F(MaterialTest, FrictionCurveRisesToItsPeakAndSettlesOnItsAsymptote) {
    WheelFrictionCurve curve{0.4f, 1, 0.8f, 0.5f, 2};
    struct Case {
        float slip, value;
    } cases[] = {{0, 0}, {0.4f, 2}, {-0.4f, 2}, {0.8f, 1}, {3, 1}, {0.6f, 1.5f}};
    for (const Case& c : cases) EXPECT_NEAR(curve.Evaluate(c.slip), c.value, 1e-5f) << c.slip;
    // Slip 0.1 is a quarter of the way to the peak, where a straight line would give 2 * 0.25 =
    // 0.5.
    EXPECT_GT(curve.Evaluate(0.1f), 2 * 0.25f) << "grips more than linearly at small slip";
    EXPECT_LT(curve.Evaluate(0.3f), curve.Evaluate(0.4f));
}

}  // namespace
