#pragma once

#include <string>

// The race core's coin wallet: one balance for the whole process, mirrored in
// the settings store under "Currency", and one-line unlock flags.
class PlayerData {
public:
    static inline int currency = 0;
    static inline int startingCurrency = 100000;

    static void LoadCurrency();
    static void SaveCurrency();
    // Adds to the stored balance (the one in memory when nothing is stored) and saves.
    static void AddCurrency(int amount);
    // Only a positive balance is charged, and it may go below zero; saves in every case.
    static void DeductCurrency(int amount);
    static void Unlock(const std::string& name);
    // Back to the starting balance; the other stored settings stay.
    static void ClearData();
};
