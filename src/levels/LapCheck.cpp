/*
 * Runs a lap race from the crossings of one trigger. OnTriggerEnter sorts each collider into
 * player, AI car or neither; the player's crossing tests the CalPos children and moves lap on,
 * while pos counts crossings of both kinds until Racers() is reached and a new cycle begins. Once
 * FinalFlag is set, each racer's crossing also adds a result row, numbered by pos.
 */
#include "levels/LapCheck.h"

#include "levels/LevelRacer.h"
#include "levels/UIManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/RectTransform.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"

PITLANE_DEFINE_TYPE(LapCheck)

void LapCheck::Reflect(TypeBuilder<LapCheck>& type) {
    type.Field("LapText", &LapCheck::LapText)
        .Field("CalPos", &LapCheck::CalPos)
        .Field("Cam", &LapCheck::Cam)
        .Field("PlayersDataParent", &LapCheck::PlayersDataParent)
        .Field("PlayersDataPrefab", &LapCheck::PlayersDataPrefab)
        .Field("check", &LapCheck::check)
        .Field("lap", &LapCheck::lap)
        .Field("pos", &LapCheck::pos)
        .Field("FinalFlag", &LapCheck::FinalFlag)
        .Method("ActivateWiningPnal", &LapCheck::ActivateWiningPnal);
}

namespace {

// The stored number is one below the laps raced: a stored 2 gives 3, and no session gives 1.
int Laps() {
    GameManager* session = GameManager::Instance;
    return session ? session->Laps + 1 : 1;
}

int Racers() {
    GameManager* session = GameManager::Instance;
    return session ? session->AICount + 2 : 2;
}

// A child that is missing or has no Text is skipped, so a row template may lack some of the
// columns.
void SetText(Transform* row, const char* child, const std::string& text) {
    Transform* at = row->Find(child);
    if (!at) return;
    if (Text* label = at->gameObject()->GetComponent<Text>()) label->text = text;
}

}  // namespace

void LapCheck::Start() {
    if (LapText) LapText->text = "0 / " + std::to_string(Laps());
}

void LapCheck::OnTriggerEnter(Collider* other) {
    GameObject* racer = LevelRacer::Of(other);
    Transform* triggers = CalPos ? CalPos->transform() : nullptr;
    // Stays 0 without CalPos, which keeps the loops below from touching a null triggers pointer.
    const int children = triggers ? static_cast<int>(triggers->childCount()) : 0;
    if (LevelRacer::IsPlayer(racer)) {
        // An inactive child counts as passed. The first active one resets check to 0, so check
        // equals children only when all are off.
        for (int k = 0; k < children; ++k) {
            if (triggers->GetChild(k)->gameObject()->activeSelf()) {
                check = 0;
                break;
            }
            ++check;
        }
        Log::Info("Check" + std::to_string(check) + "CalPos" + std::to_string(children));
        if (check == children) {
            // lap is shown before it is raised. With Laps() at 3, counted crossings from lap 0
            // show 0, 1, 2 and 3, and the fourth ends the race.
            if (LapText) LapText->text = std::to_string(lap) + " / " + std::to_string(Laps());
            check = 0;
            if (lap == Laps()) {
                if (Cam) Cam->SetActive(false);
                // The method is named by a string here and in Reflect, so a rename has to change
                // both.
                Invoke("ActivateWiningPnal", 2);
            }
            ++lap;
        }
        // Runs on every player crossing, counted or not. With 8 children it switches 0 to 3 back
        // on; the rest wait for the end of the cycle.
        for (int k = 0; k < children / 2; ++k) triggers->GetChild(k)->gameObject()->SetActive(true);
        // Raised before the row is made, so the first across gets position 1.
        ++pos;
        if (FinalFlag) AddResultRow("YOU");
    } else if (LevelRacer::IsAICar(racer)) {
        ++pos;
        if (FinalFlag) {
            racer->SetActive(false);
            AddResultRow(NameLabelOf(racer));
        }
    }
    if (pos == Racers()) {
        // With 8 children this switches on 2 to 7, overlapping the player's half by two. The max
        // keeps the index from going negative below 4 children.
        for (int k = std::max(children / 2 - 2, 0); k < children; ++k)
            triggers->GetChild(k)->gameObject()->SetActive(true);
        // Reset only after the rows above have read pos, so the last racer's row shows Racers()
        // and not 0.
        pos = 0;
        if (lap == Laps()) FinalFlag = true;
    }
}

// Any missing link gives an empty name, and the row is still made.
std::string LapCheck::NameLabelOf(GameObject* car) {
    Transform* canvas = car->transform()->Find("Canvas");
    if (!canvas || canvas->childCount() == 0) return "";
    Transform* first = canvas->GetChild(0);
    if (first->childCount() == 0) return "";
    Text* label = first->GetChild(0)->gameObject()->GetComponent<Text>();
    return label ? label->text : "";
}

void LapCheck::AddResultRow(const std::string& name) {
    if (!PlayersDataPrefab) {
        Log::Warning("LapCheck: no result row template, so no row is shown.");
        return;
    }
    GameObject* row = Instantiate(PlayersDataPrefab.get(), PlayersDataParent.get());
    // Rows stack downwards in the order they are made.
    if (auto* rect = row->GetComponent<RectTransform>(); rect && PlayersDataParent) {
        // The new row is already a child, hence the minus one: a third row 40 high moves down 80.
        // Other children of the parent would push the rows down too.
        const float rows = static_cast<float>(PlayersDataParent->childCount() - 1);
        rect->anchoredPosition.y -= rect->sizeDelta.y * rows;
    }
    row->SetActive(true);
    GameManager* session = GameManager::Instance;
    const int laps = session ? session->Laps : 0;
    SetText(row->transform(), "Position", std::to_string(pos));
    SetText(row->transform(), "Name", name);
    SetText(row->transform(), "TotalTime", LevelRacer::ElapsedTime());
    SetText(row->transform(), "Best Lap", std::to_string(laps > 0 ? Random::Range(1, laps + 1) : 1));
}

// A lap race won is paid and saved like any won level: showing the complete panel alone would leave its coin
// texts empty and pay less than failing the level does.
void LapCheck::ActivateWiningPnal() {
    if (UIManager* ui = UIManager::Instance) {
        ui->WinnigPanalActivate();
        return;
    }
    if (GamePlayHandler* gameplay = GamePlayHandler::Instance) gameplay->DeActivatePlayer();
}
