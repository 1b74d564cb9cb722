/*
 * Keeps the coin balance in memory and in the settings store in step, writing it back whenever a
 * method changes it.
 */
#include "race/PlayerData.h"

#include "platform/core/Log.h"
#include "platform/storage/PlayerPrefs.h"

namespace {
const char* const kCurrencyKey = "Currency";
}

void PlayerData::LoadCurrency() {
    // With nothing stored, the starting balance is written at once, so the next load finds the
    // key.
    if (!PlayerPrefs::HasKey(kCurrencyKey)) {
        ClearData();
        return;
    }
    currency = PlayerPrefs::GetInt(kCurrencyKey, currency);
}

void PlayerData::SaveCurrency() { PlayerPrefs::SetInt(kCurrencyKey, currency); }

void PlayerData::AddCurrency(int amount) {
    // Starts from the stored balance, so adding before LoadCurrency has run does not overwrite it
    // with the initial 0.
    currency = PlayerPrefs::GetInt(kCurrencyKey, currency) + amount;
    SaveCurrency();
}

void PlayerData::DeductCurrency(int amount) {
    if (currency > 0) currency -= amount;
    SaveCurrency();
}

void PlayerData::Unlock(const std::string& name) { PlayerPrefs::SetInt(name, 1); }

void PlayerData::ClearData() {
    currency = startingCurrency;
    SaveCurrency();
    Log::Info("Player data has been reset.");
}
