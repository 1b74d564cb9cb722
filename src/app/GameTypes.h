/*
 * Declares the one call that registers the game's types.
 */
#pragma once

void RegisterGameTypes();
