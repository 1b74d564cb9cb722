/*
 * Checks tweens by stepping frames and comparing the animated value with the one worked out for
 * that moment. A default step is 1/60 s, so frame counts stand for durations: 60 frames are a
 * second. The tests cover completion, clock scale, killing, delay, chaining and easing, and a last
 * suite evaluates the curves without any UI.
 */
#include <gtest/gtest.h>

#include "UITest.h"
#include "platform/core/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Tween.h"

namespace {

class TweenTest : public UITest {
protected:
    // Each call makes its own canvas and an empty bar, so two bars in a test share no target.
    Image* Bar() {
        Image* bar = MakeImage("LoadingLine", MakeCanvas(), {0, 0}, {1000, 20});
        bar->imageType = ImageType::Filled;
        bar->SetFillAmount(0);
        return bar;
    }
};

TEST_F(TweenTest, ALoadingBarFillsOverNineSecondsAndCompletesOnce) {
    Image* bar = Bar();
    int completed = 0;
    Tween::FillAmount(bar, 1, 9).SetEase(Ease::Linear).OnComplete([&] { ++completed; });

    Step(270);  // 4.5 s
    EXPECT_NEAR(bar->fillAmount(), 0.5f, 1e-3);
    EXPECT_EQ(completed, 0);
    // After 539 of 540 frames the bar must still be short of full; the next single frame finishes
    // it.
    Step(269);
    EXPECT_LT(bar->fillAmount(), 1);
    EXPECT_EQ(completed, 0);
    Step(1);  // the 540th frame: 9 s
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1);
    EXPECT_EQ(completed, 1);
    // Another second shows that the callback does not run again and that the tween has left the
    // list.
    Step(60);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Tween::IsTweening(bar));
    EXPECT_EQ(Tween::runningCount(), 0u);
}

TEST_F(TweenTest, ScaledTweensStopWithTheClockAndUnscaledOnesDoNot) {
    Image* scaled = Bar();
    Image* unscaled = Bar();
    Tween::FillAmount(scaled, 1, 1).SetEase(Ease::Linear);
    Tween::FillAmount(unscaled, 1, 1).SetEase(Ease::Linear).SetUnscaled();

    Time::timeScale = 0;
    Step(30);
    EXPECT_EQ(scaled->fillAmount(), 0);
    EXPECT_NEAR(unscaled->fillAmount(), 0.5f, 1e-3);

    Time::timeScale = 0.5f;
    Step(60);
    // Sixty frames at half speed add 0.5 s of scaled time, while the frozen 30 frames added none.
    EXPECT_NEAR(scaled->fillAmount(), 0.5f, 1e-3) << "half speed for a second";
    EXPECT_EQ(unscaled->fillAmount(), 1);
}

TEST_F(TweenTest, KillStopsWhereItIsAndKillWithCompleteJumpsToTheEnd) {
    Image* bar = Bar();
    Image* other = Bar();
    int completed = 0;
    Tween::FillAmount(bar, 1, 2).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Tween::Id otherTween = Tween::FillAmount(other, 1, 2).SetEase(Ease::Linear).id();
    Step(60);
    // Kill by target returns how many tweens it ended, here one, and 0 at the end of the test when
    // none is left.
    EXPECT_EQ(Tween::Kill(bar), 1);
    float stopped = bar->fillAmount();
    EXPECT_NEAR(stopped, 0.5f, 1e-3);
    // The other tween reaches 3 s in total, past its 2 s, so it ends by itself.
    Step(120);
    EXPECT_EQ(bar->fillAmount(), stopped);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(other->fillAmount(), 1) << "killing one target leaves the others";
    EXPECT_FALSE(Tween::IsRunning(otherTween));

    Tween::FillAmount(bar, 0, 5).OnComplete([&] { ++completed; });
    Step(10);
    // The passed true sets the end value and runs the completion; the plain kill above did
    // neither.
    EXPECT_EQ(Tween::Kill(bar, true), 1);
    EXPECT_EQ(bar->fillAmount(), 0);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tween::Kill(bar), 0);
}

TEST_F(TweenTest, CancelByIdAndADestroyedTargetEndQuietly) {
    Image* bar = Bar();
    int completed = 0;
    Tween::Id id = Tween::FillAmount(bar, 1, 1).OnComplete([&] { ++completed; }).id();
    EXPECT_TRUE(Tween::IsRunning(id));
    EXPECT_TRUE(Tween::Kill(id));
    EXPECT_FALSE(Tween::IsRunning(id));
    // An id that is no longer running is refused with false, so killing twice does no harm.
    EXPECT_FALSE(Tween::Kill(id));

    Tween::FillAmount(bar, 1, 1).OnComplete([&] { ++completed; });
    Object::Destroy(bar->gameObject());
    // Ninety frames are longer than the 1 s tween, so a completion that ignored the destroyed
    // target would have shown up.
    Step(90);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tween::runningCount(), 0u);
}

TEST_F(TweenTest, ADelayedTweenStartsFromTheValueItFindsThen) {
    Image* bar = Bar();
    Tween::FillAmount(bar, 1, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    Step(15);
    EXPECT_EQ(bar->fillAmount(), 0);
    // Changed while the delay is still running. A start value taken at creation would give 0.5 at
    // the later check, not 0.75. One frame moves the bar by about 0.008, which the tolerance of
    // 0.01 allows for.
    bar->SetFillAmount(0.5f);
    Step(45);  // the delay ends after 0.5 s; half a second later the tween, from 0.5, is half way
    EXPECT_NEAR(bar->fillAmount(), 0.75f, 0.01f);
    Step(35);
    EXPECT_EQ(bar->fillAmount(), 1);
}

TEST_F(TweenTest, ACompletionCanChainTheNextTween) {
    GameObject* canvas = MakeCanvas();
    Image* flash = MakeImage("Flash", canvas, {0, 0}, {10, 10});
    flash->color.a = 0;
    auto* rect = flash->GetComponent<RectTransform>();
    auto* group = canvas->AddComponent<CanvasGroup>();
    std::vector<std::string> steps;
    // The callbacks hold references to locals, so all three tweens have to finish before the test
    // ends. Each starts inside the completion of the one before, and 15 frames make up its 0.25 s.
    Tween::Alpha(flash, 1, 0.25f).OnComplete([&] {
        steps.push_back("shown");
        Tween::AnchoredPosition(rect, {100, 50}, 0.25f).OnComplete([&] {
            steps.push_back("moved");
            Tween::Alpha(group, 0, 0.25f).OnComplete([&] { steps.push_back("faded"); });
        });
    });
    Step(15);
    EXPECT_EQ(flash->color.a, 1);
    EXPECT_EQ(steps, (std::vector<std::string>{"shown"}));
    Step(15);
    EXPECT_EQ(rect->anchoredPosition, Vector2(100, 50));
    Step(15);
    EXPECT_EQ(group->alpha, 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"shown", "moved", "faded"}));
}

TEST_F(TweenTest, TheEasingShapesTheWayButNotTheEnds) {
    Image* eased = Bar();
    Image* linear = Bar();
    Tween::FillAmount(eased, 1, 1).SetEase(Ease::InQuad);
    Tween::FillAmount(linear, 1, 1).SetEase(Ease::Linear);
    Step(30);
    // InQuad squares the progress: 0.5 becomes 0.25.
    EXPECT_NEAR(eased->fillAmount(), 0.25f, 1e-3);
    EXPECT_NEAR(linear->fillAmount(), 0.5f, 1e-3);
    Step(30);
    EXPECT_EQ(eased->fillAmount(), 1);
}

TEST_F(TweenTest, AFreeTweenRunsAnyValue) {
    std::vector<float> seen;
    Tween::To(
        nullptr, [] { return 10.0f; }, [&](float v) { seen.push_back(v); }, 20, 0.05f)
        .SetEase(Ease::Linear);
    // Steps of 0.02 s in a 0.05 s tween give progress 0.4, 0.8 and then 1.2, which is cut to 1, so
    // the last value is exactly 20.
    Step(3, 0.02f);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 14, 1e-3);
    EXPECT_NEAR(seen[1], 18, 1e-3);
    EXPECT_EQ(seen[2], 20);

    // No duration: done at the first frame.
    float jumped = 0;
    Tween::To(
        nullptr, [] { return 0.0f; }, [&](float v) { jumped = v; }, 5, 0);
    Step(1);
    EXPECT_EQ(jumped, 5);
}

struct EaseCase {
    Ease ease;
    float half;  // value at t = 0.5
};

// Derives from the plain GoogleTest class because the curves are pure functions and need no
// canvas.
class EasingCurves : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EasingCurves, StartAtZeroEndAtOneAndPassTheirMidpoint) {
    const EaseCase& c = GetParam();
    EXPECT_NEAR(Easing::Evaluate(c.ease, 0), 0, 1e-6);
    EXPECT_NEAR(Easing::Evaluate(c.ease, 1), 1, 1e-6);
    EXPECT_NEAR(Easing::Evaluate(c.ease, 0.5f), c.half, 1e-4);
    // The input is what gets clamped, not the result: OutBack is expected to pass 1 on its way.
    EXPECT_NEAR(Easing::Evaluate(c.ease, -1), 0, 1e-6) << "progress is clamped";
    EXPECT_NEAR(Easing::Evaluate(c.ease, 2), 1, 1e-6);
}

// The midpoints follow from the formulas: InCubic gives 0.5 cubed, 0.125, OutCubic mirrors it as
// 0.875, and InSine is 1 - cos(45°), about 0.2929. The InOut curves are symmetric and pass 0.5.
INSTANTIATE_TEST_SUITE_P(Curves, EasingCurves,
                         ::testing::Values(EaseCase{Ease::Linear, 0.5f}, EaseCase{Ease::InQuad, 0.25f},
                                           EaseCase{Ease::OutQuad, 0.75f}, EaseCase{Ease::InOutQuad, 0.5f},
                                           EaseCase{Ease::InCubic, 0.125f}, EaseCase{Ease::OutCubic, 0.875f},
                                           EaseCase{Ease::InOutCubic, 0.5f}, EaseCase{Ease::InSine, 0.2928932f},
                                           EaseCase{Ease::OutSine, 0.7071068f}, EaseCase{Ease::InOutSine, 0.5f},
                                           EaseCase{Ease::OutBack, 1.0876975f}, EaseCase{Ease::OutBounce, 0.765625f}));

}  // namespace
