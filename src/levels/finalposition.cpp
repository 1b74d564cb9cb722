/*
 * Ranks racers in the order they cross the finish and settles the level when the player arrives.
 * Rivals and player draw placements from the same counter pos, and each crossing shows its label
 * and fills the matching table row. A rival's crossing also sets selectwinner, which the player's
 * branch reads to choose between Fail and WinnigPanalActivate, so the order of crossings is what
 * decides.
 */
#include "levels/finalposition.h"

#include "levels/LevelRacer.h"
#include "levels/UIManager.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "shell/GameManager.h"

PITLANE_DEFINE_TYPE(finalposition)

void finalposition::Reflect(TypeBuilder<finalposition>& type) {
    type.Field("uIManager", &finalposition::uIManager)
        .Field("position1name", &finalposition::position1name)
        .Field("vehiclename1", &finalposition::vehiclename1)
        .Field("time1", &finalposition::time1)
        .Field("position2name", &finalposition::position2name)
        .Field("vehiclename2", &finalposition::vehiclename2)
        .Field("time2", &finalposition::time2)
        .Field("position3name", &finalposition::position3name)
        .Field("vehiclename3", &finalposition::vehiclename3)
        .Field("time3", &finalposition::time3)
        .Field("position4name", &finalposition::position4name)
        .Field("vehiclename4", &finalposition::vehiclename4)
        .Field("time4", &finalposition::time4)
        .Field("selectwinner", &finalposition::selectwinner)
        .Field("pos", &finalposition::pos)
        .Field("plpos", &finalposition::plpos)
        .Field("pos1", &finalposition::pos1)
        .Field("pos2", &finalposition::pos2)
        .Field("pos3", &finalposition::pos3);
}

// Clears the ranking and the rival flag, so values set through reflection do not count. pos1 to
// pos3 hold 2 to 4 until their rivals cross.
void finalposition::Start() {
    pos = 1;
    plpos = 1;
    pos1 = 2;
    pos2 = 3;
    pos3 = 4;
    selectwinner = 0;
}

void finalposition::FillRow(int row, const std::string& name, const std::string& vehicle, const std::string& time) {
    Text* names[] = {position1name, position2name, position3name, position4name};
    Text* vehicles[] = {vehiclename1, vehiclename2, vehiclename3, vehiclename4};
    Text* times[] = {time1, time2, time3, time4};
    // Placement 5 reaches this call and is dropped here, since the table ends at row 4.
    if (row < 1 || row > 4) return;
    if (names[row - 1]) names[row - 1]->text = name;
    // An empty vehicle name keeps the text already in the cell; a missing label is skipped.
    if (!vehicle.empty() && vehicles[row - 1]) vehicles[row - 1]->text = vehicle;
    if (times[row - 1]) times[row - 1]->text = time;
}

void finalposition::OnTriggerEnter(Collider* other) {
    // Placements run from 1 to 5; once pos is 6, further crossings do nothing.
    if (pos > 5) return;
    GameObject* racer = LevelRacer::Of(other);
    if (LevelRacer::IsPlayer(racer)) {
        plpos = pos;
        LevelRacer::ShowPlacement(0, plpos);
        ++pos;
        GameManager* session = GameManager::Instance;
        // The row is written before the verdict, so the table is filled in when the end panel
        // opens. Without a session, vehicle 0 is used.
        FillRow(plpos, LevelRacer::kPlayerName, LevelRacer::PlayerVehicle(session ? session->Controll : 0),
                LevelRacer::ElapsedTime());
        if (UIManager* ui = uIManager) {
            // If rival 2 crosses first, it takes placement 1 and sets the flag; the player then
            // gets placement 2 and Fail.
            if (selectwinner)
                ui->Fail();
            else
                ui->WinnigPanalActivate();
        }
        return;
    }
    const int rival = LevelRacer::RivalNumber(racer);
    // Colliders that are neither the player nor a rival take no placement.
    if (rival == 0) return;
    // A reference, so the new placement is stored in that rival's own member.
    int& placement = rival == 1 ? pos1 : rival == 2 ? pos2 : pos3;
    placement = pos;
    LevelRacer::ShowPlacement(rival, placement);
    ++pos;
    FillRow(placement, LevelRacer::RivalName(rival, placement), LevelRacer::kRivalVehicle, LevelRacer::ElapsedTime());
    selectwinner = 1;
}
