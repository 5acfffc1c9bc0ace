#pragma once

#include "core/station/Recipe.h"

#include <QString>

#include <memory>
#include <optional>

class ModuleSimulator;

// A recipe written into `folder` as velka-cli recipe writes one: a firmware file of three rows
// (version 1.30) unless `firmware` is false, the factory configuration on radio channel
// `StationRecipe::Channel`, the shortest absence time. Empty when it could not be written.
struct StationRecipe
{
    static constexpr quint16 Channel = 7; // not the factory's

    bool firmware = true;
    std::optional<Recipe::RadioCheck> radioCheck;
    bool requireWorkOrder = false;

    LoadedRecipe write(const QString &folder) const;
};

// A simulated module with serial number `serial` in its fixture, on a line that is open, its
// bootloader counting every 150 ms. Once an update has given it a whole application it tells
// the recipe's firmware version, 01.30.
std::unique_ptr<ModuleSimulator> moduleInFixture(quint16 serial);
