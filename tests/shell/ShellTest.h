/*
 * Writes a miniature project into a temporary folder and starts the engine on it, so that shell
 * tests do not depend on the shipped scenes. The two scenes give their session copies different
 * values, which lets a test tell whose values won.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/EngineTest.h"

// A small project of its own: a start-up scene holding the session and the
// persistence component, a menu scene holding copies of both, and the
// profile's data asset as a prefab.
class ShellTest : public EngineTest {
protected:
    void SetUp() override {
        Write("project.json", R"({"tags": ["Untagged", "Player"], "scenes": ["Boot", "MainManu"]})");
        Write("settings.json", "{}");
        Write("prefabs/shell/GameData.prefab.json", R"({"name": "GameData", "components": [{"type": "GameData",
            "CharacterSelected": 3, "Coins": 500, "LevelCompleted": 7,
            "CharacterCompleted": [true, false, false, false, false, false],
            "FirstPriorityPause": "Admob", "MainBanner": true}]})");
        Write("scenes/Boot.scene.json", R"({"objects": [
            {"name": "Session", "components": [
                {"type": "GameManager", "GMode": 1, "track": 2, "RType": 3, "Laps": 2, "AICount": 4,
                 "Difficulty": 2, "Controll": 2, "StoreData": {"prefab": "shell/GameData"}},
                {"type": "PersistentDataManager", "gameData": {"prefab": "shell/GameData"}}]}]})");
        Write("scenes/MainManu.scene.json", R"({"objects": [
            {"name": "Session", "components": [
                {"type": "GameManager", "track": 0, "RType": 0, "Controll": 1},
                {"type": "PersistentDataManager", "gameData": {"prefab": "shell/GameData"}}]},
            {"name": "Menu"}]})");
        // The engine must be pointed at the folder, and the files must exist, before the base
        // set-up runs.
        assetsDir = project_.path();
        EngineTest::SetUp();
    }

    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::path path = std::filesystem::path(project_.path()) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before anything reads it. An existing file is overwritten.
        std::ofstream(path) << text;
    }

    TempDir project_;
};
