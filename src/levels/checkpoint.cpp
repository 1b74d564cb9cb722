/*
 * Gives out placements at a line that racers cross repeatedly. The shared counter pos is the next
 * placement, whoever crosses, while checkpl and check1 to check3 count crossings per racer.
 * OnTriggerEnter stores the placement, shows it, advances both counters, fills the table row, and
 * then asks Done whether that racer has finished. A racer's placement is replaced at its next
 * counted crossing.
 */
#include "levels/checkpoint.h"

#include "levels/LevelRacer.h"
#include "levels/UIManager.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "shell/GameManager.h"

PITLANE_DEFINE_TYPE(checkpoint)

void checkpoint::Reflect(TypeBuilder<checkpoint>& type) {
    type.Field("uIManager", &checkpoint::uIManager)
        .Field("position1name", &checkpoint::position1name)
        .Field("laps1", &checkpoint::laps1)
        .Field("vehiclename1", &checkpoint::vehiclename1)
        .Field("time1", &checkpoint::time1)
        .Field("position2name", &checkpoint::position2name)
        .Field("laps2", &checkpoint::laps2)
        .Field("vehiclename2", &checkpoint::vehiclename2)
        .Field("time2", &checkpoint::time2)
        .Field("position3name", &checkpoint::position3name)
        .Field("laps3", &checkpoint::laps3)
        .Field("vehiclename3", &checkpoint::vehiclename3)
        .Field("time3", &checkpoint::time3)
        .Field("position4name", &checkpoint::position4name)
        .Field("laps4", &checkpoint::laps4)
        .Field("vehiclename4", &checkpoint::vehiclename4)
        .Field("time4", &checkpoint::time4)
        .Field("lappl", &checkpoint::lappl)
        .Field("selectwinner", &checkpoint::selectwinner)
        .Field("pos", &checkpoint::pos)
        .Field("plpos", &checkpoint::plpos)
        .Field("pos1", &checkpoint::pos1)
        .Field("pos2", &checkpoint::pos2)
        .Field("pos3", &checkpoint::pos3)
        .Field("check1", &checkpoint::check1)
        .Field("check2", &checkpoint::check2)
        .Field("check3", &checkpoint::check3)
        .Field("checkpl", &checkpoint::checkpl);
}

// Sets the counters afresh, overriding values set through reflection. The starting placements 1 to
// 4 stand until the racers cross.
void checkpoint::Start() {
    pos = 1;
    plpos = 1;
    pos1 = 2;
    pos2 = 3;
    pos3 = 4;
    check1 = check2 = check3 = checkpl = 0;
}

namespace {

void Write(Text* label, const std::string& text) {
    if (label) label->text = text;
}

// Crossings after which a racer with this placement is done: 4 for the first two places, 3 for the third, 2
// for the fourth.
bool Done(int placement, int crossings) {
    // The match is exact. A racer that crosses first and then fourth overall has placement 4 and 2
    // crossings, so it is done.
    switch (placement) {
        case 1:
        case 2:
            return crossings == 4;
        case 3:
            return crossings == 3;
        case 4:
            return crossings == 2;
        default:
            return false;
    }
}

}  // namespace

void checkpoint::FillRow(int row, const std::string& name, const std::string& vehicle, const std::string& time) {
    Text* names[] = {position1name, position2name, position3name, position4name};
    Text* vehicles[] = {vehiclename1, vehiclename2, vehiclename3, vehiclename4};
    Text* times[] = {time1, time2, time3, time4};
    // Rows count from 1 and the arrays from 0; a row outside 1 to 4 would index past them.
    if (row < 1 || row > 4) return;
    Write(names[row - 1], name);
    if (!vehicle.empty()) Write(vehicles[row - 1], vehicle);
    Write(times[row - 1], time);
}

void checkpoint::OnTriggerEnter(Collider* other) {
    // Five crossings leave pos at 6, and from then on the line ignores everyone.
    if (pos > 5) return;
    GameObject* racer = LevelRacer::Of(other);
    if (LevelRacer::IsPlayer(racer)) {
        // The placement is taken before pos moves on, so the next racer gets the following number.
        plpos = pos;
        LevelRacer::ShowPlacement(0, plpos);
        ++pos;
        ++checkpl;
        // A fourth crossing would read "4/3", so the label stays at "3/3".
        Write(lappl, checkpl == 4 ? "3/3" : std::to_string(checkpl) + "/3");
        // Fifth place has no table row and brings no verdict.
        if (plpos > 4) return;
        GameManager* session = GameManager::Instance;
        FillRow(plpos, LevelRacer::kPlayerName, LevelRacer::PlayerVehicle(session ? session->Controll : 0),
                LevelRacer::ElapsedTime());
        UIManager* ui = uIManager;
        if (plpos == 1) {
            if (checkpl == 4 && ui) ui->WinnigPanalActivate();
        } else if (Done(plpos, checkpl)) {
            // The car leaves at once, while Fail opens the panel after its short delay.
            racer->SetActive(false);
            if (ui) ui->Fail();
        }
        return;
    }
    const int rival = LevelRacer::RivalNumber(racer);
    if (rival == 0) return;
    // References, so the writes below land in the members of the rival that crossed. A number
    // other than 1 or 2 uses the third set.
    int& placement = rival == 1 ? pos1 : rival == 2 ? pos2 : pos3;
    int& crossings = rival == 1 ? check1 : rival == 2 ? check2 : check3;
    placement = pos;
    LevelRacer::ShowPlacement(rival, placement);
    ++pos;
    ++crossings;
    // As with the player, placement 5 gets its label but no row.
    if (placement > 4) return;
    FillRow(placement, LevelRacer::RivalName(rival, placement), LevelRacer::kRivalVehicle, LevelRacer::ElapsedTime());
    // A finished rival is just switched off; the level's result does not change here.
    if (Done(placement, crossings)) racer->SetActive(false);
}
