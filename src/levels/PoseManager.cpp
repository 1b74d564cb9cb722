/*
 * Keeps the placement texts of the player and three rivals in step across their many labels.
 * Callers come in through the shared Instance, as LevelRacer::ShowPlacement does, and pick
 * ShowPlayer or ShowRival, which write the same text to each label of that racer. Labels are
 * optional, so a scene may fill just the slots it uses.
 */
#include "levels/PoseManager.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(PoseManager)

void PoseManager::Reflect(TypeBuilder<PoseManager>& type) {
    // Each label is registered singly under its own name. A further car label needs a member, an
    // entry here, a place in CarText's table and a higher limit in both CarText and ShowRival.
    type.Field("pposition", &PoseManager::pposition)
        .Field("PlayerText", &PoseManager::PlayerText)
        .Field("PlayerText1", &PoseManager::PlayerText1)
        .Field("PlayerText2", &PoseManager::PlayerText2)
        .Field("PlayerText3", &PoseManager::PlayerText3)
        .Field("Car1Text", &PoseManager::Car1Text)
        .Field("Car2Text", &PoseManager::Car2Text)
        .Field("Car3Text", &PoseManager::Car3Text)
        .Field("Car4Text", &PoseManager::Car4Text)
        .Field("Car5Text", &PoseManager::Car5Text)
        .Field("Car6Text", &PoseManager::Car6Text)
        .Field("Car7Text", &PoseManager::Car7Text)
        .Field("Car8Text", &PoseManager::Car8Text)
        .Field("Car9Text", &PoseManager::Car9Text)
        .Field("Car10Text", &PoseManager::Car10Text)
        .Field("Car11Text", &PoseManager::Car11Text)
        .Field("Car12Text", &PoseManager::Car12Text)
        .Field("Car13Text", &PoseManager::Car13Text)
        .Field("Car14Text", &PoseManager::Car14Text)
        .Field("Car15Text", &PoseManager::Car15Text)
        .Field("Car16Text", &PoseManager::Car16Text)
        .Field("Car17Text", &PoseManager::Car17Text)
        .Field("Car18Text", &PoseManager::Car18Text)
        .Field("Car19Text", &PoseManager::Car19Text)
        .Field("Car20Text", &PoseManager::Car20Text)
        .Field("Car21Text", &PoseManager::Car21Text)
        .Field("Car22Text", &PoseManager::Car22Text)
        .Field("Car23Text", &PoseManager::Car23Text)
        .Field("Car24Text", &PoseManager::Car24Text)
        .Field("Car25Text", &PoseManager::Car25Text)
        .Field("Car26Text", &PoseManager::Car26Text)
        .Field("Car27Text", &PoseManager::Car27Text)
        .Field("Car28Text", &PoseManager::Car28Text)
        .Field("Car29Text", &PoseManager::Car29Text)
        .Field("Car30Text", &PoseManager::Car30Text)
        .Field("Car31Text", &PoseManager::Car31Text)
        .Field("Car32Text", &PoseManager::Car32Text)
        .Field("Car33Text", &PoseManager::Car33Text)
        .Field("Car34Text", &PoseManager::Car34Text)
        .Field("Car35Text", &PoseManager::Car35Text)
        .Field("Car36Text", &PoseManager::Car36Text)
        .Field("Car37Text", &PoseManager::Car37Text)
        .Field("Car38Text", &PoseManager::Car38Text)
        .Field("Car39Text", &PoseManager::Car39Text)
        .Field("Car40Text", &PoseManager::Car40Text)
        .Field("Car41Text", &PoseManager::Car41Text)
        .Field("Car42Text", &PoseManager::Car42Text);
}

void PoseManager::Awake() {
    // The first display to wake becomes the shared one; a second does not replace it while the
    // pointer is set.
    if (!Instance) Instance = this;
}

namespace {

void Write(TextMesh* label, const std::string& text) {
    // Unassigned label slots are skipped here, so callers can pass them without checking.
    if (label) label->text = text;
}

}  // namespace

// The player's five labels get the same text, whichever of them the scene shows.
void PoseManager::ShowPlayer(const std::string& text) {
    Write(PlayerText, text);
    Write(PlayerText1, text);
    Write(PlayerText2, text);
    Write(PlayerText3, text);
    Write(pposition, text);
}

void PoseManager::ShowRival(int rival, const std::string& text) {
    // Numbers outside 1 to 3 are ignored. Without this check rival 4 would overwrite labels that
    // belong to rival 1.
    if (rival < 1 || rival > 3) return;
    // Car labels are dealt out in turn, three to a group: rival 1 owns 1, 4, 7 up to 40, rival 2
    // owns 2, 5 up to 41, and rival 3 owns 3, 6 up to 42. That makes 14 labels each, so the order
    // of the numbered fields decides whose placement a label shows.
    for (int n = rival; n <= 42; n += 3) Write(CarText(n), text);
}

TextMesh* PoseManager::CarText(int n) const {
    // A table of member pointers lets the separately named fields be reached by number. It holds
    // no labels itself, so one static copy serves all instances, and its order must follow the
    // field numbers.
    static constexpr Ref<TextMesh> PoseManager::*labels[] = {
        &PoseManager::Car1Text,  &PoseManager::Car2Text,  &PoseManager::Car3Text,  &PoseManager::Car4Text,
        &PoseManager::Car5Text,  &PoseManager::Car6Text,  &PoseManager::Car7Text,  &PoseManager::Car8Text,
        &PoseManager::Car9Text,  &PoseManager::Car10Text, &PoseManager::Car11Text, &PoseManager::Car12Text,
        &PoseManager::Car13Text, &PoseManager::Car14Text, &PoseManager::Car15Text, &PoseManager::Car16Text,
        &PoseManager::Car17Text, &PoseManager::Car18Text, &PoseManager::Car19Text, &PoseManager::Car20Text,
        &PoseManager::Car21Text, &PoseManager::Car22Text, &PoseManager::Car23Text, &PoseManager::Car24Text,
        &PoseManager::Car25Text, &PoseManager::Car26Text, &PoseManager::Car27Text, &PoseManager::Car28Text,
        &PoseManager::Car29Text, &PoseManager::Car30Text, &PoseManager::Car31Text, &PoseManager::Car32Text,
        &PoseManager::Car33Text, &PoseManager::Car34Text, &PoseManager::Car35Text, &PoseManager::Car36Text,
        &PoseManager::Car37Text, &PoseManager::Car38Text, &PoseManager::Car39Text, &PoseManager::Car40Text,
        &PoseManager::Car41Text, &PoseManager::Car42Text};
    // Label numbers start at 1 and the table at 0: number 1 reads entry 0 and 42 reads entry 41.
    // The check keeps other numbers from reading outside the table, and Write accepts the null.
    if (n < 1 || n > 42) return nullptr;
    return this->*labels[n - 1];
}
