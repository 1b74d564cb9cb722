#include "presentation/hud/RaceUI.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(RaceUI)

void RaceUI::Reflect(TypeBuilder<RaceUI>& type) { type.Method("ScreenFadeOut", &RaceUI::ScreenFadeOut); }

void RaceUI::ShowRaceInfo(const std::string& info, float time, const Color& c) {
    StartRoutine(RaceInfo(info, time, c));
}

Routine RaceUI::RaceInfo(std::string, float, Color) { co_return; }

Routine RaceUI::ScreenFadeOut(float) { co_return; }
